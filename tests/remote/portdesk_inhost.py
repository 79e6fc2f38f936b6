"""Runs on the caller host of a test network, with a display from
in_xhost.sh: starts portdesk, switches it to host h2 with the Host dialog,
modifies the service of port b with a template, deletes that of port a, and
exits. The port monitor table of h2 is read over ssh after each step.
Prints a JSON report: the tables, the exit status and screenshots."""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "portdesk"))
from xdrive import (ROW, click, delete_port_a, exit_portdesk, gone, menu, pick_template, press_ok,  # noqa: E402
                    settle, shot, start_portdesk, window, xdo)

BUILD = sys.argv[1]
report = {"steps": {}, "shots": {}}


def far_table():
    return subprocess.run(["ssh", "-o", "BatchMode=yes", "h2", "cat", "/etc/saf/zsmon/_pmtab"],
                          capture_output=True, text=True).stdout


proc, main = start_portdesk(BUILD)

# View, Host...: the host's name typed over the current one, then Return.
menu(main, "v", "h")
host = window("Serial Port Manager: Host")
xdo("windowfocus", host)
settle()
xdo("key", "End", *["BackSpace"] * 24)
xdo("type", "h2")
xdo("key", "Return")
report["steps"]["host_closed"] = gone("Serial Port Manager: Host")
settle()
settle()
shot(report, main, "remote_main")

click(main, 40, ROW["b"])
settle()
menu(main, "e", "m")
mod = window("Serial Port Manager: Modify")
settle()
pick_template(mod, 3)  # "Modem - Bidirectional"
press_ok(mod)
report["steps"]["modify_closed"] = gone("Serial Port Manager: Modify", timeout=20)
settle()
report["steps"]["after_modify"] = far_table()

report["steps"]["warning_closed"] = delete_port_a(main, timeout=20)
report["steps"]["after_delete"] = far_table()
exit_portdesk(main, proc, report)
print(json.dumps(report))
