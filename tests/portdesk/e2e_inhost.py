"""Runs portdesk inside a test host (with a display from in_xhost.sh) and
drives it like a user with xdotool: Modify with a template at each detail
level, OK, then Delete and Exit. Prints a JSON report on standard output:
the tables after each step, the exit status and the screenshots (base64)."""
import json
import os
import shutil
import subprocess
import sys

from xdrive import click, geometry, gone, menu, settle, shot, window, xdo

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

# Rows of the list, 16 pixels apart, the first 87 below the window's top.
ROW = {"a": 87, "b": 103, "c": 119}
# Select port b (no service): a click toggles a row.
click(main, 40, ROW["b"])
settle()
menu(main, "e", "m")
mod = window("Serial Port Manager: Modify")
settle()
shot(report, mod, "modify_basic")
g = geometry(mod)
# Template menu: it opens with the current item ("Terminal - Hardwired")
# under the pointer; "Modem - Bidirectional" is three items, 22 pixels
# each, further down.
xdo("mousemove", g["X"] + 215, g["Y"] + 35)
xdo("mousedown", "1")
settle()
xdo("mousemove", g["X"] + 215, g["Y"] + 35 + 3 * 22)
xdo("mouseup", "1")
settle()
# Detail More, then Expert.
click(mod, g["WIDTH"] - 106, 33)
settle()
shot(report, mod, "modify_more")
click(mod, g["WIDTH"] - 41, 33)
settle()
shot(report, mod, "modify_expert")
g = geometry(mod)
click(mod, int(g["WIDTH"] * 0.04) + 52, g["HEIGHT"] - 34)  # OK
report["steps"]["modify_closed"] = gone("Serial Port Manager: Modify")
settle()
report["steps"]["after_modify"] = table()
shot(report, main, "main_after_modify")

# Delete the service of port a: b (selected again after the refresh) off,
# a on.
click(main, 40, ROW["b"])
settle()  # two quick clicks would make a double click
click(main, 40, ROW["a"])
settle()
menu(main, "e", "d")
warn = window("Serial Port Manager: Warning")
xdo("windowfocus", warn)
settle()
xdo("key", "Left", "space")
report["steps"]["warning_closed"] = gone("Serial Port Manager: Warning")
settle()
report["steps"]["after_delete"] = table()

menu(main, "f", "x")
try:
    report["exit"] = proc.wait(timeout=10)
except subprocess.TimeoutExpired:
    proc.kill()
    report["exit"] = None
report["stderr"] = proc.stderr.read().decode(errors="replace")
print(json.dumps(report))
