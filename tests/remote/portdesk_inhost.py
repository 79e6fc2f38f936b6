"""Runs on the caller host of a test network, with a display from
in_xhost.sh: starts portdesk, switches it to host h2 with the Host dialog,
modifies the service of port b with a template, deletes that of port a, and
exits. The port monitor table of h2 is read over ssh after each step.
Prints a JSON report: the tables, the exit status and screenshots."""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "portdesk"))
from xdrive import click, geometry, gone, menu, settle, shot, window, xdo  # noqa: E402

BUILD = sys.argv[1]
report = {"steps": {}, "shots": {}}


def far_table():
    return subprocess.run(["ssh", "-o", "BatchMode=yes", "h2", "cat", "/etc/saf/zsmon/_pmtab"],
                          capture_output=True, text=True).stdout


shutil.copytree(os.path.join(BUILD, "portdesk", "root", "opt"), "/opt", dirs_exist_ok=True)
env = dict(os.environ)
env.pop("LANG", None)
proc = subprocess.Popen([os.path.join(BUILD, "bin", "portdesk")], env=env,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
main = window("Serial Port Manager")
settle()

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

ROW = {"a": 87, "b": 103}
click(main, 40, ROW["b"])
settle()
menu(main, "e", "m")
mod = window("Serial Port Manager: Modify")
settle()
g = geometry(mod)
# "Modem - Bidirectional": three items below the current one in the menu.
xdo("mousemove", g["X"] + 215, g["Y"] + 35)
xdo("mousedown", "1")
settle()
xdo("mousemove", g["X"] + 215, g["Y"] + 35 + 3 * 22)
xdo("mouseup", "1")
settle()
click(mod, int(g["WIDTH"] * 0.04) + 52, g["HEIGHT"] - 34)  # OK
report["steps"]["modify_closed"] = gone("Serial Port Manager: Modify", timeout=20)
settle()
report["steps"]["after_modify"] = far_table()

click(main, 40, ROW["b"])
settle()
click(main, 40, ROW["a"])
settle()
menu(main, "e", "d")
warn = window("Serial Port Manager: Warning")
xdo("windowfocus", warn)
settle()
xdo("key", "Left", "space")
report["steps"]["warning_closed"] = gone("Serial Port Manager: Warning", timeout=20)
settle()
report["steps"]["after_delete"] = far_table()

menu(main, "f", "x")
try:
    report["exit"] = proc.wait(timeout=10)
except subprocess.TimeoutExpired:
    proc.kill()
    report["exit"] = None
report["stderr"] = proc.stderr.read().decode(errors="replace")
print(json.dumps(report))
