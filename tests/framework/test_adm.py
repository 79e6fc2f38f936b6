#!/usr/bin/env python3
"""The framework as a caller meets it: the adm command, the wire format,
runs from a method through adm_perf_method (the "nested" test method) and
the remote transport, all driven through the test class "fwtest"."""
import json
import os
import socket
import subprocess
import tempfile
import unittest

BUILD = os.environ["ADM_BUILD"]
SRC = os.environ["FWTEST_SRC"]
ADM = os.path.join(BUILD, "bin", "adm")
LOOP_RSH = os.path.join(SRC, "loop_rsh")

ALL_BYTES = bytes(range(1, 256))
MIB = 1 << 20
PEER = "fwtest-peer.invalid"  # never this host's own name


def fill(n):
    """The value nested's "at_fill" builds: bytes 1 to 255 over and over."""
    return (ALL_BYTES * (n // 255 + 1))[:n]


def enc(x):
    return x if isinstance(x, bytes) else x.encode()


def raw(s):
    """The bytes a string of adm's JSON output stands for."""
    return None if s is None else s.encode("utf-8", "surrogateescape")


def adm(*argv, env=None, stdin=b"", pass_fds=()):
    full = dict(os.environ)
    full.pop("ADM_RSH", None)
    full.update(env or {})
    return subprocess.run([ADM, *map(enc, argv)], input=stdin, capture_output=True, env=full,
                          pass_fds=pass_fds)


CALLER_FD = 57  # a descriptor the caller holds open when it runs adm


def with_caller_fd(fn):
    """FN(fd) run while CALLER_FD is open on a file, then closed again."""
    fd = os.open("/etc/hostname" if os.path.exists("/etc/hostname") else "/", os.O_RDONLY)
    os.dup2(fd, CALLER_FD, inheritable=True)
    os.close(fd)
    try:
        return fn(CALLER_FD)
    finally:
        os.close(CALLER_FD)


def run_json(*argv, env=None):
    """adm run --json ARGV: the process and the decoded document (None when
    adm itself failed)."""
    p = adm("run", "--json", *argv, env=env)
    doc = json.loads(p.stdout.decode()) if p.returncode in (0, 1) else None
    return p, doc


def rows_of(doc):
    """Rows as lists of (name, value) byte pairs, in order."""
    return [[(raw(a["name"]), raw(a["value"])) for a in row] for row in doc["rows"]]


def dict_rows(doc):
    return [dict(row) for row in rows_of(doc)]


def nested(*args, env=None, host_args=()):
    """Runs fwtest/nested with ARGS: (what it reported of the run, the output
    rows it read, what adm_args_nextr said last)."""
    p, doc = run_json(*host_args, "--class", "fwtest", "nested", *args, env=env)
    assert p.returncode == 0, p.stderr
    rows = dict_rows(doc)
    summary, tail = rows[0], rows[1:]
    nextr = None
    if tail and b"nextr" in tail[-1]:
        nextr = int(tail.pop()[b"nextr"])
    for i, row in enumerate(tail):
        assert row.pop(b"#") == str(i).encode()
    return summary, tail, nextr


def echoed(doc):
    """echo_args' rows without its last ("end") row."""
    rows = dict_rows(doc)
    assert b"end" in rows[-1], rows
    return rows[:-1]


class ArgumentsTest(unittest.TestCase):
    def test_order_forms_and_lookup(self):
        p, doc = run_json("--class", "fwtest", "echo_args", "a=1", "b=", "c", "a=x=y",
                          "find=a", "find=c", "find=zz")
        self.assertEqual(p.returncode, 0, p.stderr)
        rows = dict_rows(doc)
        self.assertEqual(rows, [
            {b"name": b"a", b"value": b"1"},
            {b"name": b"b", b"value": b""},
            {b"name": b"c"},
            {b"name": b"a", b"value": b"x=y"},
            # adm_args_geti finds the first argument of a name
            {b"name": b"find", b"value": b"a", b"found": b"0", b"found_value": b"1"},
            {b"name": b"find", b"value": b"c", b"found": b"0"},
            {b"name": b"find", b"value": b"zz", b"found": b"101"},
            {b"end": b"115", b"end_again": b"115"},
        ])

    def test_every_byte_arrives_unchanged(self):
        cases = [
            ("every byte in a value", b"v=" + ALL_BYTES, b"v", ALL_BYTES),
            ("newlines and tabs only", b"v=\n\t\n", b"v", b"\n\t\n"),
            ("bytes that are not UTF-8", b"v=\xff\xc3(\xed\xa0\x80\xc3\xa9", b"v", b"\xff\xc3(\xed\xa0\x80\xc3\xa9"),
        ]
        for label, argument, name, value in cases:
            with self.subTest(label):
                p, doc = run_json("echo_args", argument)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(echoed(doc), [{b"name": name, b"value": value}])

    def test_channel_stays_out_of_commands_and_stdio(self):
        # probe_env run by adm, and by a method that has not yet touched
        # the framework when it runs it
        for method in ["probe_env", "perf_first"]:
            with self.subTest(method):
                p = adm("run", "--json", "--class", "fwtest", method, stdin=b"the caller's own input\n")
                self.assertEqual(p.returncode, 0, p.stderr)
                # What the method prints must not mix with adm's own output.
                doc = json.loads(p.stdout.decode())
                self.assertIn(b"probe_env: a line on standard output", p.stderr)
                self.assertEqual(dict_rows(doc), [{b"open_fds": b"", b"fd_env": b"", b"stdin_bytes": b"0"}])

    def test_callers_descriptors_stay_out(self):
        # Neither the method nor what it starts may hold a caller's file.
        for method in ["probe_env", "perf_first"]:
            with self.subTest(method):
                p = with_caller_fd(lambda fd: adm("run", "--json", "--class", "fwtest", method, pass_fds=(fd,)))
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(dict_rows(json.loads(p.stdout.decode()))[0][b"open_fds"], b"")

    def test_malformed_command_lines(self):
        for argv in [(), ("run",), ("run", "--json"), ("run", "--class"), ("run", "--bogus", "echo_args"),
                     ("run", "echo_args", "=x"), ("frobnicate",), ("agent", "extra"), ("methods", "a", "b")]:
            with self.subTest(argv=argv):
                p = adm(*argv)
                self.assertEqual(p.returncode, 2)
                self.assertEqual(p.stdout, b"")
                self.assertNotEqual(p.stderr, b"")

    def test_argument_names_must_be_words(self):
        # An option after the method name must never reach the method (and
        # be run without the host it named); nothing runs at all.
        with tempfile.TemporaryDirectory() as tmp:
            ran = os.path.join(tmp, "ran")
            for bad in ["--host", "--class=z", "-x", "Name=1", "a b=1", "na\nme=1", "n\u00e9=1", "x" * 256 + "=1"]:
                with self.subTest(bad=bad[:20]):
                    p = adm("run", "--class", "fwtest", "probe_env", "a=1", bad, "far-away",
                            env={"ADM_RSH": LOOP_RSH, "LOOP_RSH_LOG": ran})
                    self.assertEqual((p.returncode, p.stdout), (2, b""))
                    self.assertIn(b"options go before the method", p.stderr)
                    self.assertNotIn(b"probe_env:", p.stderr)  # the method never printed
                    self.assertFalse(os.path.exists(ran))
            # the longest name that is a word still passes
            p, doc = run_json("echo_args", "x" * 255 + "=1")
            self.assertEqual(echoed(doc), [{b"name": b"x" * 255, b"value": b"1"}])


class RowsTest(unittest.TestCase):
    def test_row_marks(self):
        r = lambda n, cols: [[(b"c%d" % c, b"%d.%d" % (i, c)) for c in range(cols)] for i in range(n)]
        cases = [
            (0, 2, "each", []),
            (2, 0, "each", []),
            (1, 2, "between", r(1, 2)),
            (3, 2, "each", r(3, 2)),
            (3, 1, "between", r(3, 1)),
            (2, 2, "double", r(2, 2)),
        ]
        for rows, cols, mark, expected in cases:
            with self.subTest(rows=rows, cols=cols, mark=mark):
                p, doc = run_json("emit_rows", f"rows={rows}", f"cols={cols}", f"mark={mark}")
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(rows_of(doc), expected)

    def test_json_document(self):
        p, doc = run_json("emit_rows")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(doc, {"host": socket.gethostname(), "class": "fwtest", "method": "emit_rows", "exit": 0,
                               "rows": [[{"name": "c0", "value": "0.0"}]], "error": None, "cleanup": None})

    def test_human_output(self):
        p = adm("run", "emit_rows", "rows=2", "cols=2")
        self.assertEqual((p.returncode, p.stdout, p.stderr), (0, b"c0=0.0\nc1=0.1\n\nc0=1.0\nc1=1.1\n", b""))
        p = adm("run", "echo_args", b"v=" + ALL_BYTES)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stdout, b"name=v\nvalue=" + ALL_BYTES + b"\n\nend=115\nend_again=115\n")


class ErrorsTest(unittest.TestCase):
    # (arguments, exit status, code, message, cleanliness, human standard error)
    CASES = [
        (["exit=1", "code=7", "text=no route", "detail=eth9", "cleanup=2"], 1, 7, b"eth9: no route", 2,
         b"error 7: eth9: no route\nhost partly changed\n"),
        (["exit=1", "code=3", "text=t", "cleanup=2", "cleanup=1"], 1, 3, b": t", 1,
         b"error 3: : t\nhost unchanged\n"),
        (["exit=1", "code=4", "text=t"], 1, 4, b": t", None, b"error 4: : t\n"),
        (["exit=1", "code=9", b"text=" + ALL_BYTES, "detail=d"], 1, 9, b"d: " + ALL_BYTES, None,
         b"error 9: d: " + ALL_BYTES + b"\n"),
        # an error set by a method that still succeeds is a warning; a
        # cleanliness recorded at start-up means nothing once it succeeded
        (["exit=0", "code=5", "text=stale", "row=kept"], 0, 5, b": stale", None, b"warning 5: : stale\n"),
        (["exit=0", "code=5", "text=stale", "cleanup=2", "row=kept"], 0, 5, b": stale", None,
         b"warning 5: : stale\n"),
        (["exit=0", "cleanup=1", "row=kept"], 0, None, None, None, b""),
    ]

    def test_errors_and_warnings(self):
        for args, status, code, message, cleanup, stderr in self.CASES:
            with self.subTest(args=args):
                p, doc = run_json("set_error", *args)
                self.assertEqual(p.returncode, status, p.stderr)
                self.assertEqual(doc["exit"], status)
                if code is None:
                    self.assertIsNone(doc["error"])
                else:
                    self.assertEqual((doc["error"]["code"], raw(doc["error"]["message"])), (code, message))
                self.assertEqual(doc["cleanup"], cleanup)
                p = adm("run", "set_error", *args)
                self.assertEqual((p.returncode, p.stderr), (status, stderr))
                if status == 0:
                    self.assertEqual(rows_of(doc), [[(b"row", b"kept")]])
                    self.assertEqual(p.stdout, b"row=kept\n")


# Runs the framework cannot take for a method's result: (label, adm run arguments).
FRAMEWORK_FAILURES = [
    ("killed", ["--class", "fwtest", "die", "how=kill"]),
    ("segmentation fault", ["--class", "fwtest", "die", "how=segv"]),
    ("abort", ["--class", "fwtest", "die", "how=abort"]),
    ("_exit", ["--class", "fwtest", "die", "how=_exit"]),
    ("status 3", ["--class", "fwtest", "die", "how=exit3"]),
    ("exit() in a forked child", ["--class", "fwtest", "die", "how=fork"]),
    ("never took up the framework", ["--class", "fwtest", "silent"]),
    ("unknown method", ["no_such_method"]),
    ("unknown method in a class", ["--class", "fwtest", "no_such_method"]),
    ("unknown class", ["--class", "no_such_class", "echo_args"]),
    ("not executable", ["--class", "fwtest", "not_executable"]),
    ("not executable, no class", ["not_executable"]),
    ("in two classes", ["twin"]),
    ("system falls back to base_system only", ["--class", "system", "echo_args"]),
]

# Names that would lead to a real method file if a path were built from them.
BAD_NAMES = [
    ["--class", "fwtest/../fwtest", "echo_args"],
    ["--class", "fwtest/.", "echo_args"],
    ["--class", "fwtest", "../fwtest/echo_args"],
    ["--class", "fwtest_twin", "../fwtest/echo_args"],
    ["../fwtest/echo_args"],
    ["--class", "base_system/../base_system", "query_nodename"],
    ["--class", "fwtest", "Echo_args"],
    ["--class", "fwtest", ""],
    ["--class", "", "../fwtest/echo_args"],
]


def as_nested(args):
    """adm run arguments as nested's arguments for the same run."""
    out, it = [], iter(args)
    for a in it:
        if a == "--class":
            out.append("at_class=" + next(it))
        else:
            out.append("at_method=" + a)
            out.extend("at_at_" + x if x.startswith("at_") else x for x in it)
    return out


class FailureChecks:
    def check_failure(self, args, env=None, host_args=()):
        """ARGS (adm run arguments) fail in the framework: exit 2 and a
        message from adm, and error type 2 for a method that runs them."""
        for json_opt in ([], ["--json"]):
            p = adm("run", *json_opt, *host_args, *args, env=env)
            self.assertEqual(p.returncode, 2, p.stderr)
            self.assertEqual(p.stdout, b"")
            # adm's own message comes last, after anything the method said
            self.assertRegex(p.stderr, rb"(^|\n)adm: [^\n]+\n$")
        summary, rows, nextr = nested(*as_nested(args), *(["at_host=" + host_args[1]] if host_args else []), env=env)
        self.assertEqual((summary[b"result"], summary[b"err_type"], summary[b"out"]), (b"2", b"2", b"none"))
        self.assertNotEqual(summary[b"err_message"], b"")
        self.assertEqual((rows, nextr), ([], None))


class FailuresTest(FailureChecks, unittest.TestCase):
    def test_framework_failures(self):
        for label, args in FRAMEWORK_FAILURES:
            with self.subTest(label):
                self.check_failure(args)

    def test_bad_names_refused(self):
        for args in BAD_NAMES:
            with self.subTest(args=args):
                self.check_failure(args)
        for cls in ["..", "fwtest/..", "Fwtest"]:
            with self.subTest(methods=cls):
                p = adm("methods", cls)
                self.assertEqual((p.returncode, p.stdout), (2, b""))


class LookupTest(unittest.TestCase):
    def test_class_lookup(self):
        # (arguments, the class that ran, an output it sets)
        cases = [
            (["echo_args"], "fwtest", "end"),
            (["--class", "fwtest", "twin"], "fwtest", "c0"),
            (["--class", "fwtest_twin", "twin"], "fwtest_twin", "c0"),
            (["--class", "system", "query_nodename"], "base_system", "curr_nodename"),
        ]
        for args, cls, output in cases:
            with self.subTest(args=args):
                p, doc = run_json(*args)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(doc["class"], cls)
                self.assertNotEqual(doc["rows"], [])
                self.assertIn(output, [a["name"] for a in doc["rows"][0]])
                summary, rows, nextr = nested(*as_nested(args), "at_want=" + output)
                self.assertEqual(summary[b"result"], b"0")
                self.assertEqual([list(row) for row in rows], [[output.encode()]])

    def test_methods_listing(self):
        p = adm("methods", "fwtest")
        self.assertEqual(p.returncode, 0)
        self.assertEqual(p.stdout.decode().splitlines(), [
            "fwtest " + m for m in
            ["die", "echo_args", "emit_rows", "nested", "perf_first", "probe_env", "set_error", "silent", "twin"]])
        lines = adm("methods").stdout.decode().splitlines()
        self.assertEqual(lines, sorted(lines))
        for line in ["base_system query_nodename", "fwtest echo_args", "fwtest_twin twin"]:
            self.assertIn(line, lines)


class NestedTest(unittest.TestCase):
    def test_rows_come_back(self):
        summary, rows, nextr = nested("at_method=emit_rows", "at_class=fwtest", "rows=3", "cols=2",
                                      "at_want=c0", "at_want=c1", "at_want=c2")
        self.assertEqual(summary[b"result"], b"0")
        self.assertNotIn(b"err_type", summary)
        self.assertTrue(int(summary[b"out"]) & 2)
        self.assertEqual(rows, [{b"c0": b"%d.0" % i, b"c1": b"%d.1" % i} for i in range(3)])
        self.assertEqual(nextr, 103)

    def test_no_rows(self):
        summary, rows, nextr = nested("at_method=emit_rows", "rows=0", "at_want=c0")
        self.assertEqual(summary[b"result"], b"0")
        self.assertFalse(int(summary[b"out"]) & 2)
        self.assertEqual((rows, nextr), ([], 103))

    def test_values_arrive_unchanged(self):
        want = ["at_want=name", "at_want=value"]
        cases = [
            ("every byte", [b"v=" + ALL_BYTES], [{b"name": b"v", b"value": ALL_BYTES}]),
            # adm run takes word names only; a handle carries any name
            ("every byte in a name", ["at_fillname"], [{b"name": ALL_BYTES, b"value": b"x"}]),
            ("empty, null, repeated, in order", ["a=1", "b=", "c", "a=2"],
             [{b"name": b"a", b"value": b"1"}, {b"name": b"b", b"value": b""}, {b"name": b"c"},
              {b"name": b"a", b"value": b"2"}]),
            ("1 MiB", [f"at_fill={MIB}"], [{b"name": b"fill", b"value": fill(MIB)}]),
        ]
        for label, args, expected in cases:
            with self.subTest(label):
                summary, rows, nextr = nested("at_method=echo_args", *want, *args)
                self.assertEqual(summary[b"result"], b"0")
                self.assertEqual(rows[:-1], expected)  # the last is echo_args' end row
                self.assertEqual(nextr, 103)

    def test_two_levels(self):
        # outer nested -> inner nested -> echo_args; the inner run's rows
        # come back to the outer one as data.
        summary, rows, nextr = nested("at_method=nested", "at_want=result", "at_want=name", "at_want=value",
                                      "at_want=nextr", "at_at_method=echo_args", "at_at_want=name", "at_at_want=value",
                                      b"v=" + ALL_BYTES, "at_at_fill=65536")
        self.assertEqual(summary[b"result"], b"0")
        self.assertEqual(rows, [{b"result": b"0"}, {b"name": b"v", b"value": ALL_BYTES},
                                {b"name": b"fill", b"value": fill(65536)}, {}, {b"nextr": b"103"}])

    def test_method_errors(self):
        summary, rows, nextr = nested("at_method=set_error", "exit=1", "code=7", "text=no route",
                                      "detail=eth9", "cleanup=2", "row=dropped", "at_want=row")
        self.assertEqual(summary, {b"result": b"1", b"err_type": b"1", b"err_code": b"7", b"err_cleanup": b"2",
                                   b"err_message": b"eth9: no route", b"out": b"none"})
        self.assertEqual((rows, nextr), ([], None))
        # a warning: the rows and the error record both
        summary, rows, nextr = nested("at_method=set_error", "exit=0", "code=5", "text=stale", "row=kept",
                                      "at_want=row")
        self.assertEqual((summary[b"result"], summary[b"err_type"], summary[b"err_code"], summary[b"err_message"]),
                         (b"0", b"1", b"5", b": stale"))
        self.assertEqual((rows, nextr), ([{b"row": b"kept"}], 103))

    def test_own_host_runs_here(self):
        broken = {"ADM_RSH": "/bin/false"}
        for host in ["at_host", "at_host=" + socket.gethostname()]:
            with self.subTest(host):
                summary, rows, nextr = nested("at_method=emit_rows", host, "at_want=c0", env=broken)
                self.assertEqual(summary[b"result"], b"0")
                self.assertEqual(rows, [{b"c0": b"0.0"}])
        p, doc = run_json("--host", socket.gethostname(), "emit_rows", env=broken)
        self.assertEqual(p.returncode, 0, p.stderr)


class RemoteTest(FailureChecks, unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.tmp.name, "hosts")
        self.env = {"ADM_RSH": LOOP_RSH, "LOOP_RSH_LOG": self.log,
                    "PATH": os.path.join(BUILD, "bin") + os.pathsep + os.environ["PATH"]}

    def tearDown(self):
        self.tmp.cleanup()

    def hosts_asked(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def test_remote_run_gives_the_local_result(self):
        cases = [
            ["echo_args", b"v=" + ALL_BYTES, "a=1", "b=", "c", "a=2"],
            ["emit_rows", "rows=3", "cols=2"],
            ["set_error", "exit=1", "code=7", b"text=" + ALL_BYTES, "cleanup=2"],
            ["set_error", "exit=0", "code=5", "text=stale", "row=kept"],
            ["nested", "at_method=emit_rows", "rows=2", "at_want=c0"],
            ["nested", "at_method=echo_args", "at_fillname", "at_want=name"],
        ]
        for args in cases:
            with self.subTest(args=args[:2]):
                local = adm("run", "--json", *args)
                remote = adm("run", "--json", "--host", PEER, *args, env=self.env)
                self.assertEqual(remote.returncode, local.returncode, remote.stderr)
                ldoc, rdoc = json.loads(local.stdout), json.loads(remote.stdout)
                self.assertEqual(rdoc.pop("host"), PEER)
                ldoc.pop("host")
                self.assertEqual(rdoc, ldoc)
                lhuman = adm("run", *args)
                rhuman = adm("run", "--host", PEER, *args, env=self.env)
                self.assertEqual((rhuman.returncode, rhuman.stdout, rhuman.stderr),
                                 (lhuman.returncode, lhuman.stdout, lhuman.stderr))
        self.assertEqual(set(self.hosts_asked()), {PEER})

    def test_large_values_both_ways(self):
        # 1 MiB to a remote method, and back in the reply
        summary, rows, _ = nested("at_method=echo_args", "at_host=" + PEER, f"at_fill={MIB}", "at_want=value",
                                  env=self.env)
        self.assertEqual(summary[b"result"], b"0", summary)
        self.assertEqual(rows[0], {b"value": fill(MIB)})
        p, doc = run_json("--host", PEER, "nested", "at_method=echo_args", f"at_fill={MIB}", "at_want=value",
                          env=self.env)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(dict_rows(doc)[1], {b"#": b"0", b"value": fill(MIB)})

    def test_remote_failures(self):
        for label, args in FRAMEWORK_FAILURES[:3] + FRAMEWORK_FAILURES[6:8]:
            with self.subTest(label):
                self.check_failure(args, env=self.env, host_args=("--host", PEER))
        for args in BAD_NAMES[:3]:
            with self.subTest(args=args):
                self.check_failure(args, env=self.env, host_args=("--host", PEER))

    def test_host_is_never_an_option(self):
        # Hosts that are no host name or address are refused before any
        # transport starts, the default one (real ssh) included.
        made = os.path.join(self.tmp.name, "injected")
        bad_hosts = ["-oProxyCommand=touch " + made, "-oProxyCommand=touch\t" + made, "-v", "a b", "a\nb",
                     "host/x", "h\x01", "x" * 256]
        for host in bad_hosts:
            for env in [{}, self.env]:
                with self.subTest(host=host[:24], rsh=env.get("ADM_RSH", "default")):
                    self.check_failure(["--class", "fwtest", "emit_rows"], env=env, host_args=("--host", host))
                    p = adm("run", "--host", host, "emit_rows", env=env)
                    self.assertIn(b"invalid host name", p.stderr)
        self.assertFalse(os.path.exists(made))
        self.assertFalse(os.path.exists(self.log))
        # The transport is handed "--" before the host (loop_rsh insists).
        p, doc = run_json("--host", "peer-1.example", "emit_rows", env=self.env)
        self.assertEqual((p.returncode, self.hosts_asked()), (0, ["peer-1.example"]), p.stderr)

    def test_transport_gets_no_caller_descriptors(self):
        fds = os.path.join(self.tmp.name, "fds")
        env = dict(self.env, LOOP_RSH_FDS=fds)
        p = with_caller_fd(lambda fd: adm("run", "--host", PEER, "emit_rows", env=env, pass_fds=(fd,)))
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(fds) as f:
            self.assertNotIn(str(CALLER_FD), f.read().split())

    def test_agent_refuses_bad_argument_names(self):
        # Requests the command line cannot make, straight to the agent: the
        # whole request is refused, as a local run refuses it.
        def s(b):
            return len(b).to_bytes(4, "little") + b

        def request(*names):
            args = b"".join(b"A" + s(n) + b"\x01" + s(b"v") for n in names)
            return b"ADMq" + b"Q" + s(b"fwtest") + s(b"echo_args") + args + b"Z"

        def reply(names):
            out = adm("agent", stdin=request(*names)).stdout
            self.assertEqual(out[:5], b"ADMrP")
            n = int.from_bytes(out[5:9], "little")
            exit_status = int.from_bytes(out[9 + n:13 + n], "little")
            return exit_status, out
        self.assertEqual(reply([b"good"])[0], 0)
        for names in [[b"good", b""], [b"x" * 256, b"good"]]:
            with self.subTest(names=[n[:8] for n in names]):
                exit_status, out = reply(names)
                self.assertEqual(exit_status, 2)
                self.assertIn(b"invalid argument name", out)

    def test_localhost_runs_here(self):
        p, doc = run_json("--host", "localhost", "emit_rows", env=self.env)
        self.assertEqual((p.returncode, doc["host"]), (0, socket.gethostname()), p.stderr)
        self.assertFalse(os.path.exists(self.log))

    def test_many_hosts_at_once(self):
        # Every host's result under its name, in the order given, whatever
        # order they end in; one host that cannot be run on fails the whole.
        hosts = ["--host", "p1", "--hosts", "p2,p3", "--parallel", "2"]
        p = adm("run", *hosts, "emit_rows", "rows=1", env=self.env)
        self.assertEqual(p.returncode, 0, p.stderr)
        block = b"c0=0.0\n\n"
        self.assertEqual(p.stdout, b"[p1]\n" + block + b"[p2]\n" + block + b"[p3]\n" + block)
        self.assertEqual(sorted(self.hosts_asked()), ["p1", "p2", "p3"])
        p = adm("run", "--json", "--hosts", "p1,bad host", "--host", "p3", "set_error", "exit=1", "code=4",
                "text=t", env=self.env)
        self.assertEqual(p.returncode, 2)
        docs = [json.loads(line) for line in p.stdout.splitlines()]
        self.assertEqual([(d["host"], d["exit"]) for d in docs], [("p1", 1), ("bad host", 2), ("p3", 1)])
        self.assertIn("invalid host name", docs[1]["failure"])
        self.assertIn(b"adm: bad host: invalid host name", p.stderr)
        p = adm("run", "--hosts", "p1,p2", "set_error", "exit=1", "code=4", "text=t", "cleanup=1", env=self.env)
        self.assertEqual((p.returncode, p.stderr), (1, b"p1: error 4: : t\np1: host unchanged\n"
                                                       b"p2: error 4: : t\np2: host unchanged\n"))

    def test_blank_transport_is_refused(self):
        for rsh in ["", "   "]:
            with self.subTest(rsh=repr(rsh)):
                self.check_failure(["emit_rows"], env=dict(self.env, ADM_RSH=rsh), host_args=("--host", PEER))
                p = adm("run", "--host", PEER, "emit_rows", env=dict(self.env, ADM_RSH=rsh))
                self.assertIn(b"ADM_RSH", p.stderr)

    def test_broken_transport(self):
        for rsh in ["/bin/false", os.path.join(self.tmp.name, "no_such_rsh"), LOOP_RSH + " extra"]:
            with self.subTest(rsh=rsh):
                env = dict(self.env, ADM_RSH=rsh)
                self.check_failure(["emit_rows"], env=env, host_args=("--host", PEER))

    def test_cut_reply(self):
        # A reply that breaks off anywhere must not pass for a result.
        for args in [["emit_rows", "rows=2"], ["set_error", "exit=1", "code=7", "text=t", "cleanup=2"]]:
            copy = os.path.join(self.tmp.name, "reply")
            p = adm("run", "--host", PEER, *args, env=dict(self.env, LOOP_RSH_COPY=copy))
            self.assertIn(p.returncode, (0, 1), p.stderr)
            size = os.path.getsize(copy)
            for cut in range(1, size + 1):
                with self.subTest(args=args, cut=cut):
                    p = adm("run", "--host", PEER, *args, env=dict(self.env, LOOP_RSH_CUT=str(cut)))
                    self.assertEqual((p.returncode, p.stdout), (2, b""), p.stderr)


if __name__ == "__main__":
    unittest.main()
