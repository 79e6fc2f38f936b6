"""Runs portdesk inside a test host (with a display from in_xhost.sh) and
drives it like a user with xdotool: Modify with a template at each detail
level, OK, then Delete and Exit. Prints a JSON report on standard output:
the tables after each step, the exit status and the screenshots (base64)."""
import json
import os
import sys

from xdrive import (ROW, click, delete_port_a, exit_portdesk, geometry, gone, menu, pick_template, press_ok, settle,
                    shot, start_portdesk, window)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "modem"))
from saf_tables import PMTAB, PMTAB_PATH, SACTAB, TTYDEFS  # noqa: E402

BUILD = sys.argv[1]
report = {"steps": {}, "shots": {}}


def setup():
    os.makedirs("/dev/term", exist_ok=True)
    for minor, port in enumerate("abc"):
        os.mknod("/dev/term/" + port, 0o20600, os.makedev(240, minor))
    os.makedirs("/etc/saf/zsmon", exist_ok=True)
    for path, text in (("/etc/ttydefs", TTYDEFS), ("/etc/saf/_sactab", SACTAB), (PMTAB_PATH, PMTAB)):
        with open(path, "w") as f:
            f.write(text)


def table():
    with open(PMTAB_PATH) as f:
        return f.read()


setup()
proc, main = start_portdesk(BUILD)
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
