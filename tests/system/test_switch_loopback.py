"""install_switch_template, assign_loopback_host and drop_loopback_host on test hosts."""
import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402

CAT = "system_msgs"
SWITCH = "/etc/nsswitch.conf"
OLD = "passwd: compat\nhosts: files dns\n"
TEMPLATES = {"ufs": "/etc/nsswitch.files", "nis": "/etc/nsswitch.nis", "nis_plus": "/etc/nsswitch.nisplus"}
NETCONFIG = ("# netid semantics flags family proto device libs\n"
             "udp tpi_clts v inet udp - -\n"
             "ticlts tpi_clts v loopback - /dev/ticlts straddr.so\n"
             "local tpi_cots_ord - loopback - - -\n")
HOSTS = "127.0.0.1\tlocalhost  # the loopback\n::1 localhost ip6-localhost\n10.0.0.2 other\n"
MAPS = ["/etc/net/ticlts/hosts", "/etc/net/local/hosts"]


def template_files():
    files = {SWITCH: file(OLD, "640")}
    for word, path in TEMPLATES.items():
        files[path] = file("# template for %s\nhosts: %s\n" % (word, word))
    return files


class SwitchTemplateTest(unittest.TestCase):
    def test_each_name_service(self):
        for word, path in TEMPLATES.items():
            with self.subTest(nameservice=word):
                run = adm_in_host("install_switch_template", "nameservice=" + word, files=template_files(),
                                  read=[SWITCH])
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.content(SWITCH), "# template for %s\nhosts: %s\n" % (word, word))
                self.assertEqual(run.files[SWITCH]["mode"], "640")
                # Neither the saved copy nor the work file is left behind.
                self.assertEqual([n for n in run.files[SWITCH]["siblings"] if n.startswith(".nsswitch")], [])

    def test_refused_words(self):
        for word in ("files", "NIS", ""):
            with self.subTest(nameservice=word):
                run = adm_in_host("install_switch_template", "nameservice=" + word, files=template_files(),
                                  read=[SWITCH])
                self.assertEqual((run.exit, run.cleanup), (1, 1))
                self.assertEqual(run.error, (7, message(CAT, 7, "install_switch_template", word)))
                self.assertEqual(run.content(SWITCH), OLD)
        run = adm_in_host("install_switch_template", files=template_files())
        self.assertEqual(run.error, (1, message(CAT, 1, "install_switch_template", "nameservice")))

    def test_failures_leave_the_switch_file(self):
        base = template_files()
        cases = [
            # A template that cannot be read.
            ("missing template", dict(base, **{"/etc/nsswitch.nis": None}), (), 82, "/etc/nsswitch.nis",
             errno.ENOENT),
            ("template is a directory", dict(base, **{"/etc/nsswitch.nis": {"dir": True}}), (), 82,
             "/etc/nsswitch.nis", errno.EISDIR),
            # The switch file cannot be read.
            ("switch file is a directory", dict(base, **{SWITCH: {"dir": True}}), (), 78, SWITCH, errno.EISDIR),
            # No temporary file can be made beside it.
            ("read-only /etc", base, ("/etc",), 79, "tempfile", errno.EROFS),
        ]
        for name, files, readonly, code, target, err in cases:
            with self.subTest(case=name):
                run = adm_in_host("install_switch_template", "nameservice=nis", files=files, readonly=readonly,
                                  read=[SWITCH])
                self.assertEqual((run.exit, run.cleanup), (1, 1))
                self.assertEqual(run.error, (code, message(CAT, code, "install_switch_template", target, err,
                                                           os.strerror(err))))
                if code != 78:
                    self.assertEqual(run.content(SWITCH), OLD)
                    self.assertEqual([n for n in run.files[SWITCH]["siblings"] if n.startswith(".nsswitch")], [])


class LoopbackHostTest(unittest.TestCase):
    FILES = {"/etc/hosts": file(HOSTS), "/etc/netconfig": file(NETCONFIG)}

    def test_add_then_remove(self):
        run = adm_in_host("assign_loopback_host", "hostname=srv1", files=self.FILES, read=["/etc/hosts"] + MAPS)
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(run.content("/etc/hosts"),
                         "127.0.0.1\tlocalhost srv1 # the loopback\n::1 localhost ip6-localhost\n10.0.0.2 other\n")
        for m in MAPS:
            self.assertEqual(run.content(m), "srv1\tsrv1\n")

        files = dict(self.FILES)
        files["/etc/hosts"] = file("127.0.0.1 localhost srv1\n127.0.1.1 SRV1\n10.0.0.2 srv1\n")
        files["/etc/net"] = {"dir": True}
        files["/etc/net/ticlts"] = {"dir": True}
        files[MAPS[0]] = file("srv1\tsrv1\nother\tother\n")
        run = adm_in_host("drop_loopback_host", "hostname=srv1", files=files, read=["/etc/hosts"] + MAPS)
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        # Only loopback lines lose the name; a line left without names goes.
        self.assertEqual(run.content("/etc/hosts"), "127.0.0.1\tlocalhost\n10.0.0.2 srv1\n")
        self.assertEqual(run.content(MAPS[0]), "other\tother\n")
        self.assertIsNone(run.files[MAPS[1]])

    def test_add_is_idempotent_and_works_without_netconfig(self):
        files = {"/etc/hosts": file("10.0.0.2 other\n"), "/etc/netconfig": None}
        run = adm_in_host("assign_loopback_host", "hostname=srv1", files=files, read=["/etc/hosts"])
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual(run.content("/etc/hosts"), "10.0.0.2 other\n127.0.0.1\tsrv1\n")
        files["/etc/hosts"] = file("127.0.0.1 localhost srv1\n")
        run = adm_in_host("assign_loopback_host", "hostname=SRV1", files=files, read=["/etc/hosts"])
        self.assertEqual(run.content("/etc/hosts"), "127.0.0.1 localhost srv1\n")

    def test_errors(self):
        a, d = "assign_loopback_host", "drop_loopback_host"
        cases = [
            (a, ["hostname=bad name"], self.FILES, (), 6, (a, "bad name"), 1),
            (a, [], self.FILES, (), 1, (a, "hostname"), 1),
            (d, ["hostname=localhost"], self.FILES, (), 22, (d,), 1),
            (d, ["hostname=x;y"], self.FILES, (), 22, (d,), 1),
            (a, ["hostname=srv1"], self.FILES, ("/etc",), 3, (a, a, os.strerror(errno.EROFS)), 1),
            (d, ["hostname=localhost2"], dict(self.FILES, **{"/etc/netconfig": {"dir": True}}), (), 3,
             (d, "setnetconfig", os.strerror(errno.EISDIR)), 1),
            (d, ["hostname=srv1"], {"/etc/hosts": file("127.0.0.1 localhost srv1\n"), "/etc/netconfig": None},
             ("/etc",), 3, (d, "remove_db_entry", os.strerror(errno.EROFS)), 1),
        ]
        for method, args, files, readonly, code, msg_args, cleanup in cases:
            with self.subTest(method=method, args=args, readonly=readonly):
                run = adm_in_host(method, *args, files=files, readonly=readonly, read=["/etc/hosts"])
                self.assertEqual((run.exit, run.cleanup), (1, cleanup))
                self.assertEqual(run.error, (code, message(CAT, code, *msg_args)))

    def test_partly_changed_when_a_later_map_fails(self):
        # /etc/hosts changes, then the transport's map directory is read-only.
        files = dict(self.FILES, **{"/etc/net": {"dir": True}, "/etc/net/ticlts": {"dir": True}})
        run = adm_in_host("assign_loopback_host", "hostname=srv1", files=files, readonly=["/etc/net"],
                          read=["/etc/hosts"])
        self.assertEqual((run.exit, run.cleanup), (1, 2))
        self.assertEqual(run.error[0], 3)
        self.assertIn("srv1", run.content("/etc/hosts"))


if __name__ == "__main__":
    unittest.main()
