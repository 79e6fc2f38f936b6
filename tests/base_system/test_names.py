"""The node and domain name methods, run on test hosts."""
import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402

CAT = "base_system_msgs"

# What differs between the two pairs of methods.
NODE = dict(query="query_nodename", assign="assign_nodename", arg="nodename", db="/etc/hostname",
            curr="curr_nodename", perm="perm_nodename", running="hostname", bad_msg=6)
DOMAIN = dict(query="query_domainname", assign="assign_domainname", arg="domain", db="/etc/defaultdomain",
              curr="curr_domain", perm="perm_domain", running="domainname", bad_msg=9)
KINDS = (NODE, DOMAIN)


def running(run, kind):
    return run.hostname if kind["running"] == "hostname" else run.domainname


class QueryTest(unittest.TestCase):
    def test_current_and_permanent_values(self):
        for kind in KINDS:
            with self.subTest(method=kind["query"]):
                run = adm_in_host(kind["query"], hostname="now-host", domain="now.example",
                                  files={kind["db"]: file("# set at install\n\n  boot-value  \n")})
                self.assertEqual(run.exit, 0, run.stderr)
                curr = "now-host" if kind is NODE else "now.example"
                self.assertEqual(run.rows, [[(kind["curr"], curr), (kind["perm"], "boot-value")]])
                self.assertIsNone(run.error)

    def test_missing_boot_file_is_an_empty_permanent_value(self):
        for kind in KINDS:
            with self.subTest(method=kind["query"]):
                run = adm_in_host(kind["query"], files={kind["db"]: None})
                self.assertEqual(run.exit, 0, run.stderr)
                self.assertEqual(run.rows[0][1], (kind["perm"], ""))

    def test_unreadable_boot_file_gives_no_outputs(self):
        for kind in KINDS:
            with self.subTest(method=kind["query"]):
                run = adm_in_host(kind["query"], files={kind["db"]: {"dir": True}})
                self.assertEqual(run.exit, 1)
                self.assertEqual(run.rows, [])
                self.assertEqual(run.error, (3, message(CAT, 3, kind["query"], "read_db",
                                                        os.strerror(errno.EISDIR))))
                self.assertEqual(run.cleanup, 1)

    def test_human_output(self):
        run = adm_in_host("query_nodename", hostname="plain", files={"/etc/hostname": file("boot\n")},
                          json_output=False)
        self.assertEqual((run.exit, run.stdout), (0, "curr_nodename=plain\nperm_nodename=boot\n"))


class AssignTest(unittest.TestCase):
    def assign(self, kind, *args, **opts):
        opts.setdefault("files", {kind["db"]: file("old-name\n", "600")})
        return adm_in_host(kind["assign"], *args, read=[kind["db"]], hostname="old-name",
                           domain="old-name", **opts)

    def test_every_takeeffect_word(self):
        for kind in KINDS:
            for word, now, boot in (("nowonly", True, False), ("bootonly", False, True),
                                    ("nowandboot", True, True)):
                with self.subTest(method=kind["assign"], takeeffect=word):
                    run = self.assign(kind, kind["arg"] + "=new-name.example", "takeeffect=" + word)
                    self.assertEqual((run.exit, run.rows, run.error), (0, [], None), run.stderr)
                    self.assertEqual(running(run, kind), "new-name.example" if now else "old-name")
                    self.assertEqual(run.content(kind["db"]),
                                     "new-name.example\n" if boot else "old-name\n")
                    # The rewritten file keeps its mode and leaves no temporary file.
                    self.assertEqual(run.files[kind["db"]]["mode"], "600")
                    base = os.path.basename(kind["db"])
                    self.assertEqual([n for n in run.files[kind["db"]]["siblings"] if n.startswith("." + base)], [])

    def test_boot_file_that_cannot_be_written(self):
        for kind in KINDS:
            for word, cleanup, now in (("nowandboot", 2, True), ("bootonly", 1, False)):
                with self.subTest(method=kind["assign"], takeeffect=word):
                    run = self.assign(kind, kind["arg"] + "=new-name", "takeeffect=" + word, readonly=["/etc"])
                    self.assertEqual(run.exit, 1)
                    self.assertEqual(run.error, (3, message(CAT, 3, kind["assign"], "replace_db",
                                                            os.strerror(errno.EROFS))))
                    self.assertEqual(run.cleanup, cleanup)
                    self.assertEqual(running(run, kind), "new-name" if now else "old-name")
                    self.assertEqual(run.content(kind["db"]), "old-name\n")

    def test_running_system_that_refuses(self):
        # Without the right to change names the running system refuses first,
        # so the boot-time file is not touched either.
        for kind in KINDS:
            with self.subTest(method=kind["assign"]):
                run = self.assign(kind, kind["arg"] + "=new-name", "takeeffect=nowandboot",
                                  drop_caps=["sys_admin"])
                self.assertEqual(run.exit, 1)
                self.assertEqual(run.error, (3, message(CAT, 3, kind["assign"], "sysinfo",
                                                        os.strerror(errno.EPERM))))
                self.assertEqual(run.cleanup, 1)
                self.assertEqual((running(run, kind), run.content(kind["db"])), ("old-name", "old-name\n"))

    def test_bad_and_missing_arguments(self):
        for kind in KINDS:
            m, a = kind["assign"], kind["arg"]
            cases = [
                ((a + "=x",), (1, message(CAT, 1, m, "takeeffect"))),
                (("takeeffect=nowonly",), (1, message(CAT, 1, m, a))),
                ((a, "takeeffect=nowonly"), (1, message(CAT, 1, m, a))),
                ((a + "=x", "takeeffect"), (1, message(CAT, 1, m, "takeeffect"))),
                ((a + "=x", "takeeffect="), (10, message(CAT, 10, m, "", "takeeffect"))),
                ((a + "=x", "takeeffect=NowOnly"), (10, message(CAT, 10, m, "NowOnly", "takeeffect"))),
                ((a + "=x", "takeeffect=nowandboot "), (10, message(CAT, 10, m, "nowandboot ", "takeeffect"))),
            ]
            for args, error in cases:
                with self.subTest(method=m, args=args):
                    run = self.assign(kind, *args)
                    self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1))
                    self.assertEqual((running(run, kind), run.content(kind["db"])), ("old-name", "old-name\n"))

    def test_names_that_are_not_acceptable(self):
        long_label = "a" * 64
        for kind in KINDS:
            for name in ("", "-lead", "trail-", "a..b", ".lead", "trail.", "under_score", "sp ace",
                         "semi;colon$(x)", "new\nline", "quote'\"", long_label, "a." * 32 + "b",
                         "x" * 100000):
                with self.subTest(method=kind["assign"], name=name[:40]):
                    run = self.assign(kind, kind["arg"] + "=" + name, "takeeffect=nowandboot")
                    self.assertEqual(run.exit, 1)
                    self.assertEqual(run.error, (kind["bad_msg"], message(CAT, kind["bad_msg"], kind["assign"], name)))
                    self.assertEqual(run.cleanup, 1)
                    self.assertEqual((running(run, kind), run.content(kind["db"])), ("old-name", "old-name\n"))

    def test_longest_acceptable_name(self):
        name = "a" * 62 + ".b"
        run = self.assign(NODE, "nodename=" + name, "takeeffect=nowandboot")
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual((run.hostname, run.content("/etc/hostname")), (name, name + "\n"))

    def test_new_boot_file(self):
        run = self.assign(DOMAIN, "domain=fresh.example", "takeeffect=bootonly", files={"/etc/defaultdomain": None})
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual(run.content("/etc/defaultdomain"), "fresh.example\n")
        self.assertEqual(run.files["/etc/defaultdomain"]["mode"], "644")

    def test_translated_message(self):
        run = adm_in_host("assign_nodename", "nodename=x", env={"LANG": "de_DE.UTF-8", "LC_ALL": ""})
        self.assertEqual(run.error[0], 1)
        self.assertEqual(run.error[1], "assign_nodename: Das erforderliche Argument takeeffect fehlt")


if __name__ == "__main__":
    unittest.main()
