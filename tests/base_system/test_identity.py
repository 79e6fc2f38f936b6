"""System identity, run level and clock, run on test hosts. The run level
and clock commands are recording stand-ins first on the path: the real ones
would reach this machine's init system and clock."""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402

CAT = "base_system_msgs"
BIN = "/tmp/bin"
RECORD = "/tmp/args"
# /usr/sbin, where the real commands live, is not on this path.
ENV = {"PATH": BIN + ":/usr/bin:/bin"}


def stand_in(name, status):
    """A command NAME that records its arguments, one a line, and exits with STATUS."""
    script = "#!/bin/sh\nfor a in \"$@\"; do printf '%%s|\\n' \"$a\"; done > %s\nexit %d\n" % (RECORD, status)
    return {BIN: {"dir": True}, BIN + "/" + name: file(script, "755")}


def recorded(run):
    text = run.content(RECORD)
    return None if text is None else text.split("|\n")[:-1]


def sys_vendor():
    try:
        with open("/sys/class/dmi/id/sys_vendor") as f:
            return f.read().strip() or "unknown"
    except OSError:
        return "unknown"


class QuerySystemIdentityTest(unittest.TestCase):
    def test_nine_outputs_in_order(self):
        u = os.uname()
        for hostid, serial in ((123, "7b"), (0xdeadbeef, "deadbeef")):
            with self.subTest(hostid=hostid):
                run = adm_in_host("query_system_identity", hostname="id-host", domain="id.example",
                                  files={"/etc/hostid": {"content": struct.pack("=I", hostid).decode("utf-8", "surrogateescape")}})
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.rows, [[("sysname", u.sysname), ("hostname", "id-host"), ("release", u.release),
                                             ("version", u.version), ("machine", u.machine),
                                             ("architecture", u.machine), ("hw_provider", sys_vendor()),
                                             ("hw_serial", serial), ("domain", "id.example")]])


class AssignInitStateTest(unittest.TestCase):
    def test_level_is_passed_and_the_result_not_examined(self):
        for level, status in (("3", 0), ("s", 1), ("", 0), ("-t 0 6", 0)):
            with self.subTest(level=level, status=status):
                run = adm_in_host("assign_init_state", "run_level=" + level, files=stand_in("telinit", status),
                                  read=[RECORD], env=ENV)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(recorded(run), ["--", level])

    def test_no_telinit(self):
        run = adm_in_host("assign_init_state", "run_level=3", files={BIN: {"dir": True}}, env={"PATH": BIN})
        self.assertEqual((run.exit, run.error), (0, None))

    def test_missing_level(self):
        run = adm_in_host("assign_init_state", files=stand_in("telinit", 0), read=[RECORD], env=ENV)
        self.assertEqual((run.exit, run.error, run.cleanup), (1, (1, message(CAT, 1, "assign_init_state", "run_level")), 1))
        self.assertIsNone(recorded(run))


class AlignClockTest(unittest.TestCase):
    def test_rdate_outcome(self):
        # A time host that cannot be reached makes rdate exit 1.
        for host, status, exit_ in (("time.example", 0, 0), ("unreachable.example", 1, 1),
                                    ("a b;$(reboot)\n'x'", 0, 0)):
            with self.subTest(host=host, status=status):
                run = adm_in_host("align_clock", "timehost=" + host, files=stand_in("rdate", status),
                                  read=[RECORD], env=ENV)
                self.assertEqual((run.exit, run.error, run.cleanup), (exit_, None, None if exit_ == 0 else 1))
                self.assertEqual(recorded(run), [host])

    def test_refused_and_missing_command(self):
        m = "align_clock"
        cases = (
            ((), stand_in("rdate", 0), (1, message(CAT, 1, m, "timehost"))),
            (("timehost=-s",), stand_in("rdate", 0), (10, message(CAT, 10, m, "-s", "timehost"))),
            (("timehost=time.example",), {BIN: {"dir": True}}, None),
        )
        for args, files, error in cases:
            with self.subTest(args=args):
                run = adm_in_host(m, *args, files=files, read=[RECORD], env={"PATH": BIN})
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1))
                self.assertIsNone(recorded(run))


if __name__ == "__main__":
    unittest.main()
