"""The default route methods, run on test hosts with a real routing table."""
import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402

CAT = "base_system_msgs"
VETHS = ("le0=192.0.2.10/24",)
HOSTS = {"/etc/hosts": file("127.0.0.1 localhost\n192.0.2.1 gw.example gw\n192.0.2.20 alpha.example alpha\n"),
         "/etc/nsswitch.conf": file("hosts: files\n")}
DB = "/etc/defaultrouter"


def route(*args):
    return ["ip", "route", "add", "default"] + list(args)


class QueryDefaultRouterTest(unittest.TestCase):
    def test_kernel_route_and_file(self):
        cases = (
            # set-up commands, /etc/defaultrouter, rows
            ([route("via", "192.0.2.1")], None, [[("curr_route", "gw.example")]]),
            ([], "router1\n", [[("perm_route", "router1")]]),
            ([route("via", "192.0.2.1")], "# boot router\nrouter1\n",
             [[("perm_route", "router1"), ("curr_route", "gw.example")]]),
            # No host entry: the dotted form.
            ([route("via", "192.0.2.254")], None, [[("curr_route", "192.0.2.254")]]),
            # The kernel uses the default route of lowest metric.
            ([route("via", "192.0.2.1", "metric", "10"), route("via", "192.0.2.254", "metric", "5")], None,
             [[("curr_route", "192.0.2.254")]]),
        )
        for setup, db, rows in cases:
            with self.subTest(setup=setup, db=db):
                files = dict(HOSTS)
                files[DB] = None if db is None else file(db)
                run = adm_in_host("query_default_router", files=files, veths=VETHS, setup=setup)
                self.assertEqual((run.exit, run.error, run.rows), (0, None, rows), run.stderr)

    def test_no_default_route_at_all(self):
        # A default route through a device without a gateway names no router.
        for setup in ([], [route("dev", "le0")]):
            with self.subTest(setup=setup):
                run = adm_in_host("query_default_router", files={DB: None}, veths=VETHS, setup=setup)
                self.assertEqual((run.exit, run.error, run.cleanup, run.rows), (1, None, 1, []))

    def test_unreadable_file(self):
        run = adm_in_host("query_default_router", files={DB: {"dir": True}}, veths=VETHS,
                          setup=[route("via", "192.0.2.1")])
        self.assertEqual((run.exit, run.cleanup, run.rows), (1, 1, []))
        self.assertEqual(run.error, (3, message(CAT, 3, "query_default_router", "read_db",
                                                os.strerror(errno.EISDIR))))


class AssignDefaultRouterTest(unittest.TestCase):
    def run_method(self, *args, readonly=()):
        files = dict(HOSTS)
        files[DB] = file("old-router\n")
        run = adm_in_host("assign_default_router", *args, files=files, read=[DB], readonly=readonly,
                          veths=VETHS, after=[["ip", "route", "show", "default"]])
        # The running routing table is never touched.
        self.assertEqual(run.after, [""])
        return run, run.content(DB)

    def test_official_name_is_written(self):
        for value in ("alpha", "alpha.example", "192.0.2.20"):
            with self.subTest(route=value):
                run, content = self.run_method("route=" + value)
                self.assertEqual((run.exit, run.error, content), (0, None, "alpha.example\n"), run.stderr)

    def test_refused(self):
        m = "assign_default_router"
        cases = (
            ((), 1, (m, "route"), ()),
            (("route=192.0.2.99",), 4, (m, "192.0.2.99"), ()),
            (("route=ghost",), 5, (m, "ghost"), ()),
            (("route=alpha\nrm -rf /",), 5, (m, "alpha\nrm -rf /"), ()),
            (("route=alpha",), 3, (m, "replace_db", os.strerror(errno.EROFS)), ["/etc"]),
        )
        for args, code, margs, readonly in cases:
            with self.subTest(args=args):
                run, content = self.run_method(*args, readonly=readonly)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, (code, message(CAT, code, *margs)), 1))
                self.assertEqual(content, "old-router\n")


if __name__ == "__main__":
    unittest.main()
