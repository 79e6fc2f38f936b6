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
NAME_BYTES = ALL_BYTES.replace(b"=", b"")  # "=" ends a name on the command line
MIB = 1 << 20
PEER = "fwtest-peer.invalid"  # never this host's own name


def fill(n):
    """The value nested's "@fill" builds: bytes 1 to 255 over and over."""
    return (ALL_BYTES * (n // 255 + 1))[:n]


def enc(x):
    return x if isinstance(x, bytes) else x.encode()


def raw(s):
    """The bytes a string of adm's JSON output stands for."""
    return None if s is None else s.encode("utf-8", "surrogateescape")


def adm(*argv, env=None, stdin=b""):
    full = dict(os.environ)
    full.pop("ADM_RSH", None)
    full.update(env or {})
    return subprocess.run([ADM, *map(enc, argv)], input=stdin, capture_output=True, env=full)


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
        p, doc = run_json("--class", "fwtest", "echo_args", "a=1", "b=", "c", "a=x=y", "--class=z",
                          "?=a", "?=c", "?=zz")
        self.assertEqual(p.returncode, 0, p.stderr)
        rows = dict_rows(doc)
        self.assertEqual(rows, [
            {b"name": b"a", b"value": b"1"},
            {b"name": b"b", b"value": b""},
            {b"name": b"c"},
            {b"name": b"a", b"value": b"x=y"},
            {b"name": b"--class", b"value": b"z"},
            # adm_args_geti finds the first argument of a name
            {b"name": b"?", b"value": b"a", b"found": b"0", b"found_value": b"1"},
            {b"name": b"?", b"value": b"c", b"found": b"0"},
            {b"name": b"?", b"value": b"zz", b"found": b"101"},
            {b"end": b"115", b"end_again": b"115"},
        ])

    def test_every_byte_arrives_unchanged(self):
        cases = [
            ("every byte in a value", b"v=" + ALL_BYTES, b"v", ALL_BYTES),
            ("every byte in a name", NAME_BYTES + b"=x", NAME_BYTES, b"x"),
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

    def test_malformed_command_lines(self):
        for argv in [(), ("run",), ("run", "--json"), ("run", "--class"), ("run", "--bogus", "echo_args"),
                     ("run", "echo_args", "=x"), ("frobnicate",), ("agent", "extra"), ("methods", "a", "b")]:
            with self.subTest(argv=argv):
                p = adm(*argv)
                self.assertEqual(p.returncode, 2)
                self.assertEqual(p.stdout, b"")
                self.assertNotEqual(p.stderr, b"")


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
        # an error set by a method that still succeeds is a warning
        (["exit=0", "code=5", "text=stale", "row=kept"], 0, 5, b": stale", None, b"warning 5: : stale\n"),
    ]

    def test_errors_and_warnings(self):
        for args, status, code, message, cleanup, stderr in self.CASES:
            with self.subTest(args=args):
                p, doc = run_json("set_error", *args)
                self.assertEqual(p.returncode, status, p.stderr)
                self.assertEqual(doc["exit"], status)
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
            out.append("@class=" + next(it))
        else:
            out.append("@method=" + a)
            out.extend("@@" + x if x.startswith("@") else x for x in it)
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
        summary, rows, nextr = nested(*as_nested(args), *(["@host=" + host_args[1]] if host_args else []), env=env)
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
                summary, rows, nextr = nested(*as_nested(args), "@want=" + output)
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
        summary, rows, nextr = nested("@method=emit_rows", "@class=fwtest", "rows=3", "cols=2",
                                      "@want=c0", "@want=c1", "@want=c2")
        self.assertEqual(summary[b"result"], b"0")
        self.assertNotIn(b"err_type", summary)
        self.assertTrue(int(summary[b"out"]) & 2)
        self.assertEqual(rows, [{b"c0": b"%d.0" % i, b"c1": b"%d.1" % i} for i in range(3)])
        self.assertEqual(nextr, 103)

    def test_no_rows(self):
        summary, rows, nextr = nested("@method=emit_rows", "rows=0", "@want=c0")
        self.assertEqual(summary[b"result"], b"0")
        self.assertFalse(int(summary[b"out"]) & 2)
        self.assertEqual((rows, nextr), ([], 103))

    def test_values_arrive_unchanged(self):
        want = ["@want=name", "@want=value"]
        cases = [
            ("every byte", [b"v=" + ALL_BYTES], [{b"name": b"v", b"value": ALL_BYTES}]),
            ("every byte in a name", [NAME_BYTES + b"=x"], [{b"name": NAME_BYTES, b"value": b"x"}]),
            ("empty, null, repeated, in order", ["a=1", "b=", "c", "a=2"],
             [{b"name": b"a", b"value": b"1"}, {b"name": b"b", b"value": b""}, {b"name": b"c"},
              {b"name": b"a", b"value": b"2"}]),
            ("1 MiB", [f"@fill={MIB}"], [{b"name": b"fill", b"value": fill(MIB)}]),
        ]
        for label, args, expected in cases:
            with self.subTest(label):
                summary, rows, nextr = nested("@method=echo_args", *want, *args)
                self.assertEqual(summary[b"result"], b"0")
                self.assertEqual(rows[:-1], expected)  # the last is echo_args' end row
                self.assertEqual(nextr, 103)

    def test_two_levels(self):
        # outer nested -> inner nested -> echo_args; the inner run's rows
        # come back to the outer one as data.
        summary, rows, nextr = nested("@method=nested", "@want=result", "@want=name", "@want=value",
                                      "@want=nextr", "@@method=echo_args", "@@want=name", "@@want=value",
                                      b"v=" + ALL_BYTES, "@@fill=65536")
        self.assertEqual(summary[b"result"], b"0")
        self.assertEqual(rows, [{b"result": b"0"}, {b"name": b"v", b"value": ALL_BYTES},
                                {b"name": b"fill", b"value": fill(65536)}, {}, {b"nextr": b"103"}])

    def test_method_errors(self):
        summary, rows, nextr = nested("@method=set_error", "exit=1", "code=7", "text=no route",
                                      "detail=eth9", "cleanup=2", "row=dropped", "@want=row")
        self.assertEqual(summary, {b"result": b"1", b"err_type": b"1", b"err_code": b"7", b"err_cleanup": b"2",
                                   b"err_message": b"eth9: no route", b"out": b"none"})
        self.assertEqual((rows, nextr), ([], None))
        # a warning: the rows and the error record both
        summary, rows, nextr = nested("@method=set_error", "exit=0", "code=5", "text=stale", "row=kept",
                                      "@want=row")
        self.assertEqual((summary[b"result"], summary[b"err_type"], summary[b"err_code"], summary[b"err_message"]),
                         (b"0", b"1", b"5", b": stale"))
        self.assertEqual((rows, nextr), ([{b"row": b"kept"}], 103))

    def test_own_host_runs_here(self):
        broken = {"ADM_RSH": "/bin/false"}
        for host in ["@host", "@host=" + socket.gethostname()]:
            with self.subTest(host):
                summary, rows, nextr = nested("@method=emit_rows", host, "@want=c0", env=broken)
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
            ["echo_args", b"v=" + ALL_BYTES, NAME_BYTES + b"=x", "a=1", "b=", "c", "a=2"],
            ["emit_rows", "rows=3", "cols=2"],
            ["set_error", "exit=1", "code=7", b"text=" + ALL_BYTES, "cleanup=2"],
            ["set_error", "exit=0", "code=5", "text=stale", "row=kept"],
            ["nested", "@method=emit_rows", "rows=2", "@want=c0"],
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
        summary, rows, _ = nested("@method=echo_args", "@host=" + PEER, f"@fill={MIB}", "@want=value",
                                  env=self.env)
        self.assertEqual(summary[b"result"], b"0", summary)
        self.assertEqual(rows[0], {b"value": fill(MIB)})
        p, doc = run_json("--host", PEER, "nested", "@method=echo_args", f"@fill={MIB}", "@want=value",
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
