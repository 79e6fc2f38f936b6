"""Driving portdesk like a user with xdotool, on the display of
in_xhost.sh: finding windows, clicking, menus by their mnemonics, and
screenshots with ImageMagick's import."""
import base64
import os
import shutil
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


# Rows of portdesk's port list, 16 pixels apart, the first 87 below the
# main window's top.
ROW = {"a": 87, "b": 103, "c": 119}


def pick_template(mod, items_down):
    """Opens the Template menu of the Modify dialog MOD (it opens with the
    current item under the pointer) and picks the item ITEMS_DOWN below."""
    g = geometry(mod)
    xdo("mousemove", g["X"] + 215, g["Y"] + 35)
    xdo("mousedown", "1")
    settle()
    xdo("mousemove", g["X"] + 215, g["Y"] + 35 + items_down * 22)
    xdo("mouseup", "1")
    settle()


def press_ok(mod):
    g = geometry(mod)
    click(mod, int(g["WIDTH"] * 0.04) + 52, g["HEIGHT"] - 34)


def delete_port_a(main, timeout=10.0):
    """Deletes the service of port a with b selected before: b off, a on,
    Edit, Delete, confirmed. Whether the warning closed."""
    click(main, 40, ROW["b"])
    settle()  # two quick clicks would make a double click
    click(main, 40, ROW["a"])
    settle()
    menu(main, "e", "d")
    warn = window("Serial Port Manager: Warning")
    xdo("windowfocus", warn)
    settle()
    xdo("key", "Left", "space")
    closed = gone("Serial Port Manager: Warning", timeout)
    settle()
    return closed


def exit_portdesk(main, proc, report):
    """File, Exit; the exit status and standard error go into REPORT."""
    menu(main, "f", "x")
    try:
        report["exit"] = proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        report["exit"] = None
    report["stderr"] = proc.stderr.read().decode(errors="replace")


def start_portdesk(build):
    """Starts portdesk of the build tree BUILD, with its catalogue, icon,
    resource and help files put at their installed paths first, in the C
    locale; (the process, its main window)."""
    shutil.copytree(os.path.join(build, "portdesk", "root", "opt"), "/opt", dirs_exist_ok=True)
    env = dict(os.environ)
    env.pop("LANG", None)
    proc = subprocess.Popen([os.path.join(build, "bin", "portdesk")], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    try:
        # A machine busy with other tests may take a while to show it.
        main = window("Serial Port Manager", timeout=30)
    except SystemExit:
        proc.kill()
        raise SystemExit("portdesk showed no main window: " + proc.communicate()[1].decode(errors="replace"))
    settle()
    return proc, main
