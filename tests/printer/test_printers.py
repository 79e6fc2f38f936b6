"""The printer methods against a real print scheduler in a test host."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402
from printer_host import ENV, PrinterHost  # noqa: E402

CAT = "printer_msgs"
HOST = "prthost"


def msg(n, *args):
    return message(CAT, n, *args)


class HostTest(unittest.TestCase):
    """Tests sharing one host and scheduler; each uses printer names of its own."""
    devices = ("lp0", "lp1", "usb/lp0", "ttyUSB0")
    deny = ()

    @classmethod
    def setUpClass(cls):
        cls.host = PrinterHost(cls.devices, deny=cls.deny)

    @classmethod
    def tearDownClass(cls):
        cls.host.close()

    def adm(self, method, *args, **opts):
        return self.host.adm(method, *args, **opts)

    def ok(self, method, *args):
        run = self.adm(method, *args)
        self.assertEqual((run.exit, run.error), (0, None), run.stdout + run.stderr)
        return run

    def describe(self, name):
        return self.ok("describe_printer", "printer_name=" + name, "context=ctx").rows

    def fails(self, method, args, error, cleanup=1, rows=()):
        run = self.adm(method, *args)
        self.assertEqual((run.exit, run.error, run.cleanup, run.rows), (1, error, cleanup, list(rows)),
                         f"{method} {args}")
        return run

    def queue(self, name):
        return self.host.printers_conf().get(name)


ALT = ("alternate_ports", "/dev/lp0,/dev/lp1,/dev/usb/lp0,/dev/ttyUSB0")


class PrintServiceCheckTest(unittest.TestCase):
    # No scheduler runs in these hosts.
    LOCK = {"/usr/spool/lp": {"dir": True}, "/usr/spool/lp/SCHEDLOCK": file("")}

    def test_without_scheduler_or_lock_file(self):
        # The check comes before any argument is read.
        for method, args in (("enum_printers", ()), ("describe_printer", ())):
            with self.subTest(method=method):
                run = adm_in_host(method, *args)
                self.assertEqual((run.exit, run.rows, run.error, run.cleanup),
                                 (1, [], (30, msg(30, method, "lpsched")), None))

    def test_lock_file_passes_the_check(self):
        cases = [
            ("enum_printers", (), (7, msg(7, "enum_printers", "lpstat -L -p -D"))),
            ("describe_printer", (), (1, msg(1, "describe_printer", "printer_name"))),
            ("describe_printer", ("printer_name=p",), (1, msg(1, "describe_printer", "context"))),
            ("describe_printer", ("printer_name=p", "context=c"),
             (7, msg(7, "describe_printer", "lpstat -L -D -l -p"))),
        ]
        for method, args, error in cases:
            with self.subTest(method=method, args=args):
                run = adm_in_host(method, *args, files=self.LOCK)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1))

    def test_changing_methods_do_not_check(self):
        cases = [
            ("create_local_printer", ("printer_name=p", "port=file:/dev/null"), (8, "lpadmin")),
            ("change_local_printer", ("printer_name=p", "printer_host=h"), (8, "lpadmin")),
            ("drop_printer", ("printer_name=p",), (8, "lpadmin")),
        ]
        for method, args, (code, step) in cases:
            with self.subTest(method=method):
                run = adm_in_host(method, *args)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, (code, msg(code, method, step)), 1))
        run = adm_in_host("create_remote_printer", "printer_name=p", "printer_host=server")
        self.assertEqual(run.error, (11, msg(11, "create_remote_printer", "p", "testhost")))


class EnumTest(HostTest):
    def test_none_then_several(self):
        self.assertEqual(self.ok("enum_printers").rows, [])
        self.ok("create_local_printer", "printer_name=zeta", "port=/dev/lp0", "description=Zeta in room 2")
        self.ok("create_local_printer", "printer_name=alpha", "port=file:/dev/null")
        self.ok("create_remote_printer", "printer_name=mid", "printer_host=127.0.0.2", "description=far")
        self.assertEqual(self.ok("enum_printers", "context=any").rows, [
            [("printer_name", "alpha"), ("printer_host", HOST)],
            [("printer_name", "mid"), ("printer_host", "127.0.0.2"), ("description", "far")],
            [("printer_name", "zeta"), ("printer_host", HOST), ("description", "Zeta in room 2")],
        ])
        # A class of printers is neither listed nor described as a printer.
        self.host.shell(f"CUPS_SERVER={ENV['CUPS_SERVER']} lpadmin -p alpha -c group1")
        self.assertEqual(len(self.ok("enum_printers").rows), 3)
        self.fails("describe_printer", ("printer_name=group1", "context=c"),
                   (7, msg(7, "describe_printer", "lpstat -L -D -l -p")),
                   rows=[[("printer_name", "group1"), ("context", "c")]])


class CreateLocalTest(HostTest):
    def test_defaults(self):
        self.ok("create_local_printer", "printer_name=plain", "port=/dev/lp1")
        self.assertEqual(self.describe("plain"), [[
            ("printer_name", "plain"), ("context", "ctx"), ("port", "/dev/lp1"), ("printer_host", HOST),
            ("enable_printer", "do_enable"), ("accept_requests", "do_accept"), ("printer_type", "PS"),
            ("file_contents", "postscript"), ("banner", "always"), ("fault_notification", "write"),
            ("default_printer", "not_default_printer"), ALT]])
        q = self.host.printers_conf()
        self.assertNotEqual(q["default"], "plain")
        for line in ("DeviceURI parallel:/dev/lp1", "State Idle", "Accepting Yes", "JobSheets standard none",
                     "Option adm-printer-type PS", "Option adm-file-contents postscript",
                     "Option adm-fault-notification write"):
            self.assertIn(line, q["plain"])

    def test_every_argument(self):
        self.ok("create_local_printer", "printer_name=full", "port=/dev/ttyUSB0", "printer_type=hplaser",
                "file_contents=simple, postscript", "description=Room 4; \"big\" $(one)",
                "default_printer=default_printer", "banner=not_required", "fault_notification=mail",
                "allow_users=root, ann bob", "enable_printer=disable", "accept_requests=reject",
                "context=c", "original_host=elsewhere", "printer_host=ignored")
        self.assertEqual(self.describe("full"), [[
            ("printer_name", "full"), ("context", "ctx"), ("port", "/dev/ttyUSB0"), ("printer_host", HOST),
            ("enable_printer", "disable"), ("accept_requests", "reject"),
            ("description", "Room 4; \"big\" $(one)"), ("printer_type", "hplaser"),
            ("file_contents", "simple, postscript"), ("allow_users", "ann,bob,root"),
            ("fault_notification", "mail"), ("default_printer", "default_printer"), ALT]])
        q = self.host.printers_conf()
        self.assertEqual(q["default"], "full")
        for line in ("DeviceURI serial:/dev/ttyUSB0", "State Stopped", "Accepting No", "JobSheets none none",
                     "AllowUser ann", "AllowUser bob", "AllowUser root"):
            self.assertIn(line, q["full"])

    def test_flag_words(self):
        # (argument, value, the describe_printer output it gives; None: absent)
        cases = [
            ("banner", "always", ("banner", "always")),
            ("banner", "not_required", None),
            ("banner", "Not_required", ("banner", "always")),
            ("banner", "not_required ", ("banner", "always")),
            ("banner", "", ("banner", "always")),
            ("enable_printer", "do_enable", ("enable_printer", "do_enable")),
            ("enable_printer", "disable", ("enable_printer", "disable")),
            ("enable_printer", "disabled", ("enable_printer", "do_enable")),
            ("enable_printer", "", ("enable_printer", "do_enable")),
            ("accept_requests", "do_accept", ("accept_requests", "do_accept")),
            ("accept_requests", "reject", ("accept_requests", "reject")),
            ("accept_requests", "REJECT", ("accept_requests", "do_accept")),
            ("default_printer", "not_default_printer", ("default_printer", "not_default_printer")),
            ("default_printer", "default_printer ", ("default_printer", "not_default_printer")),
            ("default_printer", "", ("default_printer", "not_default_printer")),
            ("fault_notification", "mail", ("fault_notification", "mail")),
            ("fault_notification", "write", ("fault_notification", "write")),
            ("fault_notification", "pager 5; `x`", ("fault_notification", "none")),
            ("fault_notification", "Mail", ("fault_notification", "none")),
        ]
        for i, (arg, value, out) in enumerate(cases):
            with self.subTest(arg=arg, value=value):
                name = f"flag{i}"
                self.ok("create_local_printer", "printer_name=" + name, "port=file:/dev/null", f"{arg}={value}")
                row = self.describe(name)[0]
                if out is None:
                    self.assertNotIn(arg, [n for n, _ in row])
                else:
                    self.assertIn(out, row)

    def test_refused_values_change_nothing(self):
        m = "create_local_printer"
        long_text = "x" * 1024
        cases = [
            (("printer_name=a b",), 32, ("a b",)),
            (("printer_name=$(touch /tmp/owned)",), 32, ("$(touch /tmp/owned)",)),
            (("printer_name=" + "n" * 128,), 32, ("n" * 128,)),
            (("printer_name=bad1", "printer_type=P S"), 33, ("bad1",)),
            (("printer_name=bad2", "file_contents=post;script"), 34, ("bad2",)),
            (("printer_name=bad3", "port=/dev/nothing"), 35, ("bad3",)),
            (("printer_name=bad5", "port=file:/tmp/out"), 35, ("bad5",)),  # refused by the scheduler
            (("printer_name=bad6", "port=nosuch:/x"), 35, ("bad6",)),  # no such backend
            (("printer_name=bad7", "allow_users=, ,"), 37, ("bad7",)),
            (("printer_name=bad8", "allow_users=ann\nbob"), 37, ("bad8",)),
        ]
        for args, code, margs in cases:
            with self.subTest(args=[a[:40] for a in args]):
                if not any(a.startswith("port=") for a in args):
                    args = args + ("port=file:/dev/null",)
                self.fails(m, args, (code, msg(code, m, *margs)))
        # Texts the scheduler would write into its configuration as more lines.
        for i, arg in enumerate(("description=" + long_text, "description=one\nDeviceURI file:/etc/shadow",
                                 "fault_notification=mail\rOption x y", "fault_notification=" + "f" * 256)):
            with self.subTest(arg=arg[:40]):
                self.fails(m, (f"printer_name=bad{9 + i}", "port=file:/dev/null", arg), (8, msg(8, m, "lpadmin")))
        names = [r[0][1] for r in self.ok("enum_printers").rows]
        self.assertEqual([n for n in names if n.startswith("bad")], [])
        self.assertEqual(self.host.run(["test", "-e", "/tmp/owned"]).exit, 1)

    def test_missing_arguments_in_order(self):
        m = "create_local_printer"
        for args, missing in ((("port=/dev/lp0",), "printer_name"), ((), "printer_name"),
                              (("printer_name=x",), "port"), (("printer_name=x", "port"), "port")):
            with self.subTest(args=args):
                self.fails(m, args, (1, msg(1, m, missing)))

    def test_existing_name(self):
        self.ok("create_local_printer", "printer_name=twice", "port=/dev/lp0", "description=first")
        for m, args in (("create_local_printer", ("port=/dev/lp1",)), ("create_remote_printer", ("printer_host=s",))):
            with self.subTest(method=m):
                self.fails(m, ("printer_name=twice",) + args, (12, msg(12, m, "twice", HOST)))
        self.assertIn(("description", "first"), self.describe("twice")[0])


class RemoteTest(HostTest):
    def test_ipp_and_bsd_servers(self):
        # The host's own scheduler answers IPP on 127.0.0.1; nothing listens on 127.0.0.2.
        self.ok("create_remote_printer", "printer_name=onipp", "printer_host=127.0.0.1",
                "default_printer=default_printer", "context=c", "port=/dev/lp0", "original_host=o")
        self.ok("create_remote_printer", "printer_name=onbsd", "printer_host=127.0.0.2", "description=old one")
        self.ok("create_remote_printer", "printer_name=onv6", "printer_host=[::1]")
        na = [("allow_users", "not_applicable"), ("banner", "not_applicable"), ("port", "not_applicable"),
              ("fault_notification", "not_applicable")]
        self.assertEqual(self.describe("onipp"), [[
            ("printer_name", "onipp"), ("context", "ctx"), ("printer_host", "127.0.0.1"),
            ("enable_printer", "do_enable"), ("accept_requests", "do_accept"), ("bsd_server", "not_bsd_server"),
            ("default_printer", "default_printer")] + na])
        self.assertEqual(self.describe("onbsd"), [[
            ("printer_name", "onbsd"), ("context", "ctx"), ("printer_host", "127.0.0.2"),
            ("enable_printer", "do_enable"), ("accept_requests", "do_accept"), ("description", "old one"),
            ("bsd_server", "is_bsd_server"), ("default_printer", "not_default_printer")] + na])
        q = self.host.printers_conf()
        self.assertIn("DeviceURI ipp://127.0.0.1:631/printers/onipp", q["onipp"])
        self.assertIn("DeviceURI lpd://127.0.0.2/onbsd", q["onbsd"])
        self.assertIn("DeviceURI lpd://[::1]/onv6", q["onv6"])
        self.assertEqual(q["default"], "onipp")

    def test_bad_server_and_missing_arguments(self):
        m = "create_remote_printer"
        for args, error in ((("printer_name=r",), (1, msg(1, m, "printer_host"))),
                            (("printer_host=s",), (1, msg(1, m, "printer_name"))),
                            (("printer_name=r", "printer_host=a b"), (11, msg(11, m, "r", HOST))),
                            (("printer_name=r", "printer_host=-x;ls"), (11, msg(11, m, "r", HOST))),
                            (("printer_name=r/x", "printer_host=s"), (32, msg(32, m, "r/x", HOST)))):
            with self.subTest(args=args):
                self.fails(m, args, error)


class ChangeAndDropTest(HostTest):
    def test_change_local_with_only_required_arguments(self):
        self.ok("create_local_printer", "printer_name=ch1", "port=/dev/lp0", "description=kept",
                "printer_type=lx", "banner=not_required", "fault_notification=mail", "allow_users=ann",
                "enable_printer=disable", "accept_requests=reject", "default_printer=default_printer")
        self.ok("change_local_printer", "printer_name=ch1", "printer_host=" + HOST)
        # Fields not given stay; the flags take their defaults.
        self.assertEqual(self.describe("ch1"), [[
            ("printer_name", "ch1"), ("context", "ctx"), ("port", "/dev/lp0"), ("printer_host", HOST),
            ("enable_printer", "do_enable"), ("accept_requests", "do_accept"), ("description", "kept"),
            ("printer_type", "lx"), ("file_contents", "postscript"), ("allow_users", "ann"),
            ("banner", "always"), ("fault_notification", "write"), ("default_printer", "default_printer"),
            ALT]])

    def test_change_local_settings(self):
        self.ok("create_local_printer", "printer_name=ch2", "port=/dev/lp0")
        self.ok("change_local_printer", "printer_name=ch2", "printer_host=" + HOST, "port=/dev/usb/lp0",
                "printer_type=pcl", "file_contents=pcl", "description=new text", "banner=not_required",
                "fault_notification=none", "allow_users=bob", "enable_printer=disable",
                "accept_requests=reject", "default_printer=default_printer")
        self.assertEqual(self.describe("ch2"), [[
            ("printer_name", "ch2"), ("context", "ctx"), ("port", "/dev/usb/lp0"), ("printer_host", HOST),
            ("enable_printer", "disable"), ("accept_requests", "reject"), ("description", "new text"),
            ("printer_type", "pcl"), ("file_contents", "pcl"), ("allow_users", "bob"),
            ("fault_notification", "none"), ("default_printer", "default_printer"), ALT]])
        self.ok("change_local_printer", "printer_name=ch2", "printer_host=" + HOST, "enable_printer=do_enable",
                "accept_requests=do_accept")
        row = self.describe("ch2")[0]
        self.assertIn(("enable_printer", "do_enable"), row)
        self.assertIn(("accept_requests", "do_accept"), row)

    def test_change_remote_server(self):
        self.ok("create_remote_printer", "printer_name=ch3", "printer_host=127.0.0.2")
        self.ok("change_remote_printer", "printer_name=ch3", "printer_host=print-server.example",
                "description=moved", "enable_printer=disable")
        row = self.describe("ch3")[0]
        for out in (("printer_host", "print-server.example"), ("bsd_server", "is_bsd_server"),
                    ("description", "moved"), ("enable_printer", "disable"), ("port", "not_applicable")):
            self.assertIn(out, row)
        self.assertIn("DeviceURI lpd://print-server.example/ch3", self.queue("ch3"))

    def test_change_failures(self):
        self.ok("create_local_printer", "printer_name=ch4", "port=/dev/lp0", "description=before")
        for m in ("change_local_printer", "change_remote_printer"):
            base = ("printer_name=ch4", "printer_host=" + HOST)
            cases = [
                (("printer_name=ch4",), (1, msg(1, m, "printer_host"))),
                (("printer_host=h",), (1, msg(1, m, "printer_name"))),
                (("printer_name=nosuch", "printer_host=h"), (8, msg(8, m, "lpadmin"))),
                # A type is refused with code 33 when adding, but is "unknown" here.
                (base + ("printer_type=P S",), (8, msg(8, m, "unknown"))),
                (base + ("file_contents=a;b",), (34, msg(34, m, "ch4"))),
                (base + ("description=two\nlines",), (8, msg(8, m, "lpadmin"))),
            ]
            if m == "change_local_printer":
                cases += [(base + ("port=/dev/nothing",), (35, msg(35, m, "ch4"))),
                          (base + ("port=file:/tmp/out",), (35, msg(35, m, "ch4"))),
                          (base + ("allow_users=\t",), (37, msg(37, m, "ch4")))]
            else:
                cases += [(("printer_name=ch4", "printer_host=a b"), (8, msg(8, m, "lpsystem")))]
            for args, error in cases:
                with self.subTest(method=m, args=args):
                    self.fails(m, args, error)
        row = self.describe("ch4")[0]
        self.assertIn(("description", "before"), row)
        self.assertIn(("port", "/dev/lp0"), row)

    def test_drop(self):
        self.ok("create_local_printer", "printer_name=gone", "port=/dev/lp0", "default_printer=default_printer")
        self.ok("drop_printer", "printer_name=gone", "context=c", "port=/dev/lp0")
        self.assertIsNone(self.queue("gone"))
        m = "drop_printer"
        for args, error in ((("printer_name=gone",), (8, msg(8, m, "lpadmin"))),
                            ((), (1, msg(1, m, "printer_name"))),
                            (("printer_name=a b",), (8, msg(8, m, "lpadmin")))):
            with self.subTest(args=args):
                self.fails(m, args, error)
        # The two inputs are echoed before the printer is looked up.
        self.fails("describe_printer", ("printer_name=gone", "context=c"),
                   (7, msg(7, "describe_printer", "lpstat -L -D -l -p")),
                   rows=[[("printer_name", "gone"), ("context", "c")]])


class RefusedStepTest(HostTest):
    # The scheduler refuses to set the default destination.
    deny = ("CUPS-Set-Default",)

    def test_added_printer_is_removed_again(self):
        for m, args, error in (
                ("create_local_printer", ("printer_name=new1", "port=/dev/lp0"), (36, msg(36, "create_local_printer", "new1"))),
                ("create_remote_printer", ("printer_name=new2", "printer_host=127.0.0.2"),
                 (36, msg(36, "create_remote_printer", "new2", HOST)))):
            with self.subTest(method=m):
                self.fails(m, args + ("default_printer=default_printer",), error)
        self.assertEqual(self.ok("enum_printers").rows, [])

    def test_change_left_half_made(self):
        # Unlike the adding methods, a change reports this as "unknown"; the
        # steps before it were made.
        self.ok("create_local_printer", "printer_name=half", "port=/dev/lp0")
        self.fails("change_local_printer", ("printer_name=half", "printer_host=" + HOST, "port=/dev/lp1",
                                            "enable_printer=disable", "default_printer=default_printer"),
                   (8, msg(8, "change_local_printer", "unknown")), cleanup=2)
        row = self.describe("half")[0]
        self.assertIn(("port", "/dev/lp1"), row)
        self.assertIn(("enable_printer", "disable"), row)
        self.assertIn(("default_printer", "not_default_printer"), row)


class DeviceListTest(HostTest):
    # Nodes that are not port devices of a known kind are not listed.
    devices = ("ttyUSB1", "lp10", "lp2", "usb/lp3")

    def test_listed_in_kind_and_unit_order(self):
        self.host.shell("touch /dev/lp5 && mkdir /dev/lp6 && mknod /dev/lpx c 6 7 && mknod /dev/lp7 b 7 0")
        self.ok("create_local_printer", "printer_name=d1", "port=/dev/lp2")
        self.assertIn(("alternate_ports", "/dev/lp2,/dev/lp10,/dev/usb/lp3,/dev/ttyUSB1"), self.describe("d1")[0])

    def test_no_devices(self):
        self.ok("create_local_printer", "printer_name=d2", "port=file:/dev/null")
        self.host.set_devices(())
        try:
            self.assertNotIn("alternate_ports", [n for n, _ in self.describe("d2")[0]])
        finally:
            self.host.set_devices(self.devices)


if __name__ == "__main__":
    unittest.main()
