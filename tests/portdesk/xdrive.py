"""Driving portdesk like a user with xdotool, on the display of
in_xhost.sh: finding windows, clicking, menus by their mnemonics, and
screenshots with ImageMagick's import."""
import base64
import os
import subprocess
import time

SHOTS = "/tmp/shots"


def xdo(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True,
                          text=True).stdout.strip()


def window(name, timeout=10.0):
    """The id of the first visible window named exactly NAME."""
    end = time.time() + timeout
    while time.time() < end:
        ids = xdo("search", "--onlyvisible", "--name", "^%s$" % name).split()
        if ids:
            return ids[0]
        time.sleep(0.05)
    raise SystemExit("no window " + name)


def gone(name, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        if not xdo("search", "--onlyvisible", "--name", "^%s$" % name):
            return True
        time.sleep(0.05)
    return False


def geometry(win):
    g = {}
    for line in xdo("getwindowgeometry", "--shell", win).splitlines():
        k, v = line.split("=")
        g[k] = int(v)
    return g


def click(win, dx, dy):
    g = geometry(win)
    xdo("mousemove", g["X"] + dx, g["Y"] + dy)
    xdo("click", "1")


def settle():
    # Lets the program handle what was sent before the next step looks.
    subprocess.run(["xdotool", "sleep", "0.3"])


def shot(report, win, name):
    """A screenshot of WIN in REPORT["shots"][NAME], as base64 PNG."""
    os.makedirs(SHOTS, exist_ok=True)
    path = os.path.join(SHOTS, name + ".png")
    subprocess.run(["import", "-window", win, path], check=True)
    with open(path, "rb") as f:
        report["shots"][name] = base64.b64encode(f.read()).decode()


def menu(win, letter, item):
    xdo("windowfocus", win)
    xdo("keydown", "alt", "key", letter, "keyup", "alt")
    settle()
    xdo("key", item)
    settle()
