"""The modem port methods, run on test hosts with ports of their own."""
import os
import re
import shlex
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import ADM, adm_in_host, adm_steps_in_host, file  # noqa: E402
from saf_tables import split_fields  # noqa: E402

TAB = "\t"
TTYDEFS = file("# speeds\n9600:9600 hupcl:9600 sane hupcl::4800\n  contty : 9600 : 9600 ::contty\n")
SACTAB = "/etc/saf/_sactab"
LISTING = ("pmtag", "pmtype", "svctag", "flags", "identity", "device", "ttyflags", "count", "service",
           "timeout", "ttylabel", "modules", "prompt", "dprompt", "termtype", "softcar")
PMTAB = ("svctag", "flags", "identity", "res1", "res2", "res3", "device", "ttyflags", "count", "service",
         "timeout", "ttylabel", "modules", "prompt", "dprompt", "termtype", "softcar")

CONSOLE_MSG = ("attach_modem_port: Specified tty port 'con' is currently being used as the console and\n"
               "can't be changed via the serial port manager.  Please consult the\n"
               "documentation on how to modify console parameters (/etc/inittab).")


def listing(value):
    fields, comment = split_fields(value, len(LISTING))
    return dict(zip(LISTING, fields), comment=comment)


def ports(run):
    """{port: listing dict or None} from an enum_modem_ports run, in order."""
    out = {}
    for row in run.rows:
        d = dict(row)
        out[d["port"]] = None if d["pmadm"] == "PORT_NO_SERVICE_TOKEN" else listing(d["pmadm"])
    return out


def services(run, pmtag):
    """The entries of a monitor's service table, checking that every line is
    a comment or a well-formed entry."""
    text = run.content("/etc/saf/%s/_pmtab" % pmtag)
    out = []
    for line in text.splitlines():
        if line.startswith("#") or not line.strip():
            continue
        fields, comment = split_fields(line, len(PMTAB))
        out.append(dict(zip(PMTAB, fields), comment=comment))
    return out


def monitors(run):
    out = []
    for line in run.content(SACTAB).splitlines():
        if line.startswith("#") or not line.strip():
            continue
        head, _, comment = line.partition("#")
        fields = head.rstrip(" \t").split(":")
        if len(fields) != 5:
            raise AssertionError("bad monitor line: " + line)
        out.append(fields)
    return out


def host_ports(*names, major=240):
    return {"/dev/term/" + n: {"chr": [major, i]} for i, n in enumerate(names)}


def attach(port, flag="add", keys=(TAB, TAB), pmtag="ttymon0", svctag="ttya", **fields):
    values = dict(identity="root", portflags="u", comment=TAB, ttyflags=TAB, modules="ldterm,ttcompat",
                  prompt="login: ", softcar="n", termtype="vt100", service="/usr/bin/login", device=TAB,
                  ttylabel="9600", timeout=TAB)
    values.update(fields)
    args = ["port=" + port, "pmtag_key=" + keys[0], "svctag_key=" + keys[1], "pmtag=" + pmtag,
            "svctag=" + svctag, "flag=" + flag]
    if flag.startswith("a"):
        args += [k + ("" if v is None else "=" + v) for k, v in values.items()]
    return ("attach_modem_port",) + tuple(args)


ENUM = ("enum_modem_ports",)


def in_host(steps, files=None, read=(SACTAB, "/etc/saf/ttymon0/_pmtab")):
    setup = {"/etc/ttydefs": TTYDEFS}
    setup.update(host_ports("a", "b", "c"))
    setup.update(files or {})
    return adm_steps_in_host(steps, files=setup, read=read, private_dev=True)


class ServiceTest(unittest.TestCase):
    def assertOk(self, run):
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)

    def test_add_list_disable_enable_delete(self):
        runs = in_host([ENUM,
                        attach("b", comment="modem line", ttyflags="c", timeout="30"),
                        ENUM,
                        attach("b", "disable", ("ttymon0", "ttya")),
                        ENUM,
                        attach("b", "enable", ("ttymon0", "ttya")),
                        ENUM,
                        ("detach_modem_port", "pmtag_key=ttymon0", "svctag_key=ttya"),
                        ENUM])
        for run in runs:
            self.assertOk(run)
        self.assertEqual(ports(runs[0]), {"a": None, "b": None, "c": None})
        # The first service made the monitor and both tables.
        self.assertEqual(monitors(runs[1]), [["ttymon0", "ttymon", "", "0", "/usr/lib/saf/ttymon"]])
        self.assertEqual(runs[1].content(SACTAB).splitlines()[0], "# VERSION=1")
        listed = ports(runs[2])
        self.assertEqual((listed["a"], listed["c"]), (None, None))
        self.assertEqual(listed["b"], dict(
            pmtag="ttymon0", pmtype="ttymon", svctag="ttya", flags="u", identity="root", device="/dev/term/b",
            ttyflags="c", count="", service="/usr/bin/login", timeout="30", ttylabel="9600",
            modules="ldterm,ttcompat", prompt="login: ", dprompt="", termtype="vt100", softcar="n",
            comment="modem line"))
        self.assertEqual([s["res1"] for s in services(runs[2], "ttymon0")], ["reserved"])
        self.assertEqual(ports(runs[4])["b"]["flags"], "ux")
        self.assertEqual(ports(runs[6])["b"]["flags"], "u")
        self.assertEqual(services(runs[7], "ttymon0"), [])
        self.assertEqual(ports(runs[8]), {"a": None, "b": None, "c": None})
        # The monitor stays when its last service goes.
        self.assertEqual(len(monitors(runs[8])), 1)

    def test_change_keeps_other_lines_and_moves_between_monitors(self):
        hand = ("# VERSION=1\n# kept as it is\n"
                "ttya:u:root:r1:r2:r3:/dev/term/a::2:/usr/bin/login::9600:ldterm:login\\: :gone:vt100:n:#old\n"
                "ttyc:u:root:reserved:reserved:reserved:/dev/term/c:::/usr/bin/login::9600:::::n:#other\n")
        files = {SACTAB: file("# VERSION=1\nttymon0:ttymon::0:/usr/lib/saf/ttymon\t#\n"),
                 "/etc/saf/ttymon0/_pmtab": file(hand)}
        runs = in_host([attach("a", keys=("ttymon0", "ttya"), svctag="ttyA", comment="new: #1", prompt="ok: "),
                        attach("a", keys=("ttymon0", "ttyA"), pmtag="mon2", svctag="ttyA", comment="moved"),
                        ENUM],
                       files=files, read=(SACTAB, "/etc/saf/ttymon0/_pmtab", "/etc/saf/mon2/_pmtab"))
        for run in runs:
            self.assertOk(run)
        lines = runs[0].content("/etc/saf/ttymon0/_pmtab").splitlines()
        self.assertEqual(lines[:2], ["# VERSION=1", "# kept as it is"])
        self.assertEqual(lines[3], hand.splitlines()[3])
        changed = services(runs[0], "ttymon0")[0]
        # What the methods do not fill keeps its value; the rest is replaced.
        self.assertEqual((changed["svctag"], changed["res1"], changed["count"], changed["dprompt"],
                          changed["prompt"], changed["modules"], changed["comment"]),
                         ("ttyA", "r1", "2", "gone", "ok: ", "ldterm,ttcompat", "new: #1"))
        self.assertEqual([s["svctag"] for s in services(runs[1], "ttymon0")], ["ttyc"])
        self.assertEqual([(s["svctag"], s["count"], s["comment"]) for s in services(runs[1], "mon2")],
                         [("ttyA", "2", "moved")])
        self.assertEqual([m[0] for m in monitors(runs[1])], ["ttymon0", "mon2"])
        listed = ports(runs[2])
        self.assertEqual((listed["a"]["pmtag"], listed["c"]["svctag"], listed["b"]), ("mon2", "ttyc", None))

    def test_values_reach_the_tables_as_data(self):
        comment = "it's \"quoted\" ; $(touch /tmp/x) `id` | & \\ : # * ?" + "x" * 300
        runs = in_host([attach("a", comment=comment, prompt="Login\\: #$ "), ENUM])
        self.assertOk(runs[0])
        listed = ports(runs[1])["a"]
        self.assertEqual((listed["comment"], listed["prompt"]), (comment, "Login\\: #$ "))
        self.assertEqual(services(runs[0], "ttymon0")[0]["comment"], comment)

    def test_changes_made_at_once_lose_nothing(self):
        n = 24
        add = " ".join(shlex.quote(a) for a in (ADM, "run") + attach("PORT", svctag="SVC"))
        add = add.replace("PORT", "p$i").replace("SVC", "s$i")
        script = "for i in $(seq 0 %d); do %s >/dev/null 2>&1 & done; wait; cat /etc/saf/ttymon0/_pmtab" % (n - 1, add)
        files = {"/etc/ttydefs": TTYDEFS}
        files.update(host_ports(*["p%d" % i for i in range(n)]))
        run = adm_in_host(*ENUM, files=files, private_dev=True, after=[["bash", "-c", script]])
        lines = [line for line in run.after[0].splitlines() if not line.startswith("#")]
        self.assertEqual(sorted(split_fields(line, len(PMTAB))[0][0] for line in lines),
                         sorted("s%d" % i for i in range(n)))

    def test_disabled_monitor_is_enabled(self):
        files = {SACTAB: file("ttymon0:ttymon:d:0:/usr/lib/saf/ttymon\t#\n"),
                 "/etc/saf/ttymon0/_pmtab": file("")}
        run = in_host([attach("a")], files=files)[0]
        self.assertOk(run)
        self.assertEqual(monitors(run)[0][2], "")


class ArgumentTest(unittest.TestCase):
    def test_argument_rule(self):
        missing = attach("a")[:3] + attach("a")[4:]
        cases = [
            (attach("a", comment=TAB), 0, None),
            (attach("a", comment=""), 2, "attach_modem_port: '\"\"' is not a valid value for parameter 'comment'"),
            (attach("a", timeout=None), 2, "attach_modem_port: '\"\"' is not a valid value for parameter 'timeout'"),
            (missing, 1, "attach_modem_port: Missing parameter 'svctag_key'"),
            (attach("a", flag="remove"), 2, "attach_modem_port: 'remove' is not a valid value for parameter 'flag'"),
        ]
        for args, code, msg in cases:
            with self.subTest(args=args):
                run = in_host([args])[0]
                if code == 0:
                    self.assertEqual(run.exit, 0, run.stderr)
                    self.assertEqual(services(run, "ttymon0")[0]["comment"], "")
                    continue
                self.assertEqual((run.exit, run.error, run.cleanup), (1, (code, msg), 1))
                self.assertIsNone(run.files[SACTAB])

    def test_refused_services(self):
        console = {"/dev/console": {"chr": [240, 9]}, "/dev/term/con": {"chr": [240, 9]}}
        invalid = (22, "attach_modem_port: An invalid value was specified for one of the input fields.")
        cases = [
            (attach("con"), console, (21, CONSOLE_MSG)),
            (attach("a", ttylabel="19200"), {},
             (13, "attach_modem_port: The entry '19200' is not present in the /etc/ttydefs file")),
            (attach("a", ttylabel=TAB), {},
             (13, "attach_modem_port: The entry '(null)' is not present in the /etc/ttydefs file")),
            (attach("nosuch"), {}, invalid),
            (attach("a", pmtag="../../tmp"), {}, invalid),
            (attach("a", svctag="a:b"), {}, invalid),
            (attach("a", svctag="x" * 15), {}, invalid),
            (attach("a", portflags="uz"), {}, invalid),
            (attach("a", timeout="30s"), {}, invalid),
            (attach("a", service="login"), {}, invalid),
            (attach("a", service=TAB), {}, invalid),
            (attach("a", device="/dev/term/b"), {}, invalid),
            (attach("a", comment="two\nlines"), {}, invalid),
            (attach("a", softcar="yes"), {}, invalid),
            (attach("a", svctag="ttyc"), {SACTAB: file("ttymon0:ttymon::0:/usr/lib/saf/ttymon\t#\n"),
                                          "/etc/saf/ttymon0/_pmtab": file(
                                              "ttyc:u:root:r:r:r:/dev/term/c:::/bin/sh::9600:::::n:#\n")},
             invalid),
            (attach("a", "enable"), {},
             (23, "attach_modem_port: An error occured when trying to perform the operation.")),
        ]
        for args, files, error in cases:
            with self.subTest(args=args, error=error[0]):
                before = {p: f["content"] for p, f in files.items() if "content" in f}
                run = in_host([args], files=files)[0]
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1))
                self.assertEqual(run.content(SACTAB), before.get(SACTAB))
                self.assertEqual(run.content("/etc/saf/ttymon0/_pmtab"), before.get("/etc/saf/ttymon0/_pmtab"))

    def test_kernel_console(self):
        names = open("/sys/class/tty/console/active").read().split()
        serial = [n for n in names if not re.fullmatch(r"tty\d*", n)]
        if not serial:
            self.skipTest("the kernel's console is no serial port here")
        major, minor = open("/sys/class/tty/%s/dev" % serial[0]).read().split(":")
        run = in_host([attach("con")], files={"/dev/term/con": {"chr": [int(major), int(minor)]}})[0]
        self.assertEqual((run.exit, run.error, run.files[SACTAB]), (1, (21, CONSOLE_MSG), None))

    def test_disable_always_succeeds(self):
        run = in_host([attach("a", "disable")], read=("/etc/saf",))[0]
        self.assertEqual((run.exit, run.error), (0, None))
        self.assertIsNone(run.files["/etc/saf"])

    def test_unreadable_tables(self):
        files = {SACTAB: {"dir": True}}
        run_enum, run_add = in_host([ENUM, attach("a")], files=files, read=())
        self.assertEqual((run_enum.exit, run_enum.error, run_enum.cleanup),
                         (1, (6, "enum_modem_ports: The attempt to list the ttymon facilities failed pmadm -l"), 1))
        self.assertEqual((run_add.exit, run_add.error),
                         (1, (10, "attach_modem_port: The check to see if there was a portmon running failed")))


class DetachTest(unittest.TestCase):
    def test_errors(self):
        files = {SACTAB: file("ttymon0:ttymon::0:/usr/lib/saf/ttymon\t#\n"),
                 "/etc/saf/ttymon0/_pmtab": file("ttya:u:root:r:r:r:/dev/term/a:::/bin/sh::9600:::::n:#\n")}
        m = "detach_modem_port"
        cases = [
            (("svctag_key=ttya",), (1, m + ": Missing parameter 'port'")),
            (("pmtag_key=ttymon0",), (1, m + ": Missing parameter 'svctag'")),
            (("pmtag_key=", "svctag_key=ttya"), (2, m + ": '\"\"' is not a valid value for parameter 'port'")),
            (("pmtag_key=ttymon0", "svctag_key"), (2, m + ": '\"\"' is not a valid value for parameter 'svctag'")),
            (("pmtag_key=ttymon0", "svctag_key=ttyb"),
             (9, m + ": The attempt to delete the port monitor on port 'ttymon0' failed")),
            (("pmtag_key=..", "svctag_key=_pmtab"),
             (9, m + ": The attempt to delete the port monitor on port '..' failed")),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                run = in_host([(m,) + args], files=files)[0]
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1))
                self.assertEqual(run.content("/etc/saf/ttymon0/_pmtab"), files["/etc/saf/ttymon0/_pmtab"]["content"])


class ListTest(unittest.TestCase):
    def test_ports_in_name_order(self):
        files = host_ports("b", "10", "2", "a1", major=241)
        files.update({"/dev/term/link": {"symlink": "b"}, "/dev/term/file": file("not a device"),
                      "/dev/term/.hidden": {"chr": [241, 50]}})
        run = in_host([ENUM], files=files)[0]
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual(list(ports(run)), ["2", "10", "a", "a1", "b", "c", "link"])

    def test_without_ports(self):
        run = adm_in_host("enum_modem_ports", files={"/dev/term": {"dir": True}}, private_dev=True)
        self.assertEqual((run.exit, run.rows, run.error), (0, [], None))

    def test_serial_devices_where_there_is_no_term_directory(self):
        files = {"/dev/ttyS1": {"chr": [242, 1]}, "/dev/ttyS10": {"chr": [242, 10]},
                 "/dev/ttyUSB0": {"chr": [242, 20]}, "/dev/ttyX": {"chr": [242, 30]},
                 "/etc/ttydefs": TTYDEFS}
        runs = adm_steps_in_host([attach("ttyS10", svctag="s10"), ENUM], files=files, private_dev=True)
        self.assertEqual(runs[0].exit, 0, runs[0].stderr)
        listed = ports(runs[1])
        self.assertEqual(list(listed), ["ttyS1", "ttyS10", "ttyUSB0"])
        self.assertEqual(listed["ttyS10"]["device"], "/dev/ttyS10")


if __name__ == "__main__":
    unittest.main()
