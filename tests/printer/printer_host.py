"""A test host with a private print scheduler, for the printer methods.

The host gets its own /dev (the basic nodes and the port devices a test asks
for), then a scheduler started by start_cupsd with everything under
/tmp/cups; every method run points libcups at it.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hosts"))
from harness import HostSession  # noqa: E402

CUPS_DIR = "/tmp/cups"
PRINTERS_CONF = CUPS_DIR + "/conf/printers.conf"
ENV = {"CUPS_SERVER": CUPS_DIR + "/cups.sock"}


def node_numbers(name):
    base = os.path.basename(name)
    if name.startswith("usb/"):
        return 180, int(base[2:])
    if base.startswith("lp"):
        return 6, int(base[2:])
    if base.startswith("ttyUSB"):
        return 188, int(base[6:])
    return 4, 64 + int(base[4:])  # ttyS


class PrinterHost(HostSession):
    def __init__(self, devices=(), hostname="prthost", scheduler=True, deny=()):
        """DENY: operations the scheduler refuses to everyone."""
        super().__init__(hostname=hostname, host_opts=["--private-dev"])
        self.shell("mkdir /dev/usb")
        self.set_devices(devices)
        if scheduler:
            run = self.run([os.path.join(HERE, "start_cupsd"), CUPS_DIR], env={"CUPSD_DENY": " ".join(deny)})
            if run.exit != 0:
                raise RuntimeError("scheduler did not start: " + run.stderr)

    def shell(self, script):
        run = self.run(["sh", "-ec", script])
        if run.exit != 0:
            raise RuntimeError(f"{script}: {run.stderr}")
        return run

    def set_devices(self, devices):
        """Makes the port devices of the host exactly DEVICES (names under /dev)."""
        script = ["rm -rf /dev/lp* /dev/usb/* /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*"]
        script += [f"mknod /dev/{d} c {' '.join(map(str, node_numbers(d)))}" for d in devices]
        self.shell(" && ".join(script))

    def adm(self, method, *args, env=None, **opts):
        return super().adm(method, *args, env=dict(ENV, **(env or {})), **opts)

    def printers_conf(self):
        """The scheduler's saved queue configuration, by queue: {name: [lines]}
        plus "default" for the name of the default queue (or None)."""
        # The scheduler saves its state between requests: one more request
        # is answered only after the file reflects the ones before it.
        text = self.run(["sh", "-c", 'lpstat -d >/dev/null; cat "$1"', "sh", PRINTERS_CONF], env=ENV).stdout
        queues, current, default = {}, None, None
        for line in text.splitlines():
            if line.startswith("<Printer ") or line.startswith("<DefaultPrinter "):
                current = line.split(" ", 1)[1].rstrip(">")
                queues[current] = []
                if line.startswith("<Default"):
                    default = current
            elif line.startswith("</"):
                current = None
            elif current is not None:
                queues[current].append(line)
        queues["default"] = default
        return queues
