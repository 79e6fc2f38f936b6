"""Runs portdesk inside a test host (with a display from in_xhost.sh) and
drives it like a user with xdotool: Modify with a template at each detail
level, OK, then Delete and Exit. Prints a JSON report on standard output:
the tables after each step, the exit status and the screenshots (base64)."""
import json
import os
import shutil
import subprocess
import sys

from xdrive import (ROW, click, delete_port_a, exit_portdesk, geometry, gone, menu, pick_template, press_ok, settle,
                    shot, window)

BUILD = sys.argv[1]
PMTAB = "/etc/saf/zsmon/_pmtab"
report = {"steps": {}, "shots": {}}


def setup():
    os.makedirs("/dev/term", exist_ok=True)
    for minor, port in enumerate("abc"):
        os.mknod("/dev/term/" + port, 0o20600, os.makedev(240, minor))
    with open("/etc/ttydefs", "w") as f:
        f.write("9600:9600 hupcl:9600 sane hupcl::4800\n4800:4800:4800::9600\n")
    os.makedirs("/etc/saf/zsmon", exist_ok=True)
    with open("/etc/saf/_sactab", "w") as f:
        f.write("# VERSION=1\nzsmon:ttymon::0:/usr/lib/saf/ttymon\t#\n")
    with open(PMTAB, "w") as f:
        f.write("# VERSION=1\nttya:u:root:reserved:reserved:reserved:/dev/term/a:::/usr/bin/login::"
                "9600:ldterm,ttcompat:login\\: ::vt100:y:#Terminal - Hardwired\n")
    # The catalogue, icon, resource and help files at their installed paths.
    shutil.copytree(os.path.join(BUILD, "portdesk", "root", "opt"), "/opt", dirs_exist_ok=True)


def table():
    with open(PMTAB) as f:
        return f.read()


setup()
env = dict(os.environ)
env.pop("LANG", None)
proc = subprocess.Popen([os.path.join(BUILD, "bin", "portdesk")], env=env,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
main = window("Serial Port Manager")
settle()
shot(report, main, "main")

# Select port b (no service): a click toggles a row.
click(main, 40, ROW["b"])
settle()
menu(main, "e", "m")
mod = window("Serial Port Manager: Modify")
settle()
shot(report, mod, "modify_basic")
# "Modem - Bidirectional", three items below the current "Terminal -
# Hardwired".
pick_template(mod, 3)
g = geometry(mod)
# Detail More, then Expert.
click(mod, g["WIDTH"] - 106, 33)
settle()
shot(report, mod, "modify_more")
click(mod, g["WIDTH"] - 41, 33)
settle()
shot(report, mod, "modify_expert")
press_ok(mod)
report["steps"]["modify_closed"] = gone("Serial Port Manager: Modify")
settle()
report["steps"]["after_modify"] = table()
shot(report, main, "main_after_modify")

# Delete the service of port a (b is selected again after the refresh).
report["steps"]["warning_closed"] = delete_port_a(main)
report["steps"]["after_delete"] = table()
exit_portdesk(main, proc, report)
print(json.dumps(report))
