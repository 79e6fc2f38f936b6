"""The directory methods, run on test hosts."""
import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, format_message  # noqa: E402

MISSING = "%1$s: Missing parameter '%2$s'"
INVALID = "%1$s: '%2$s' is not a valid value for parameter '%3$s'"
OWNERSHIP = "%1$s: Could not change ownership of '%2$s': '%3$s'"
NO_SUCH = "%1$s: Directory or file does not exist (%2$s)"
NOT_OWNER = "%1$s: Specified UID does not match the owner of directory or file %2$s"
NOT_PATH = "%1$s: The string '%2$s' is not a valid directory pathname"
COPY = "%1$s: Could not copy file(s) from '%2$s' to '%3$s' because: '%4$s'"

# A name with blanks, quotes and shell characters, for paths everywhere.
ODD = "a b'c\"d;$(touch x)`id`|&*?"


def msg(fmt, *args):
    return format_message(fmt, *args)


def d(mode="755", uid=0, gid=0):
    return {"dir": True, "mode": mode, "owner": [uid, gid]}


class MakeTest(unittest.TestCase):
    def make(self, path, *args, read=(), **opts):
        return adm_in_host("make_directory", "directory=" + path, *args, read=list(read) + [path], **opts)

    def test_missing_parents(self):
        top = "/srv/" + ODD
        path = top + "/mid/home"
        run = self.make(path, "uid=1000", "gid=1001", "mode=0700", read=[top, top + "/mid"],
                        files={"/srv": d()})
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        for parent in (top, top + "/mid"):
            self.assertEqual((run.files[parent]["mode"], run.files[parent]["owner"][0]), ("2755", 0))
        last = run.files[path]
        self.assertEqual((last["kind"], last["mode"], last["owner"]), ("d", "700", [1000, 1001]))

    def test_mode_notations(self):
        for mode, want in (("0700", "700"), ("448", "700"), ("0x1c0", "700"), ("02750", "2750")):
            with self.subTest(mode=mode):
                run = self.make("/srv/h", "uid=5", "gid=5", "mode=" + mode)
                self.assertEqual(run.exit, 0, run.stderr)
                self.assertEqual(run.files["/srv/h"]["mode"], want)

    def test_refused_arguments(self):
        m = "make_directory"
        cases = [
            (("gid=1", "mode=0700"), (1, msg(MISSING, m, "uid"))),
            (("uid=1", "gid", "mode=0700"), (1, msg(MISSING, m, "gid"))),
            (("uid=1", "gid=1"), (1, msg(MISSING, m, "mode"))),
            (("uid=x", "gid=1", "mode=0700"), (9, msg(INVALID, m, "x", "uid"))),
            (("uid=", "gid=1", "mode=0700"), (9, msg(INVALID, m, "", "uid"))),
            (("uid=1", "gid=-1", "mode=0700"), (9, msg(INVALID, m, "-1", "gid"))),
            (("uid=1", "gid=1", "mode=0799"), (9, msg(INVALID, m, "0799", "mode"))),
            (("uid=1", "gid=1", "mode=rwx"), (9, msg(INVALID, m, "rwx", "mode"))),
            (("uid=1", "gid=1", "mode=010000"), (9, msg(INVALID, m, "010000", "mode"))),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                run = self.make("/srv/new", *args)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1))
                self.assertIsNone(run.files["/srv/new"])

    def test_existing_and_uncreatable(self):
        m = "make_directory"
        too_long = "/srv/x/y/" + "z" * 300
        for path, files, error, cleanup in (
                ("/srv/old", {"/srv/old": d("700", 7, 7)}, (12, msg("%1$s: '%2$s' already exists", m, "/srv/old")),
                 1),
                ("/etc/hostname/x", {}, (10, msg("%1$s: '%2$s' could not be created", m, "/etc/hostname/x")), 1),
                # The parents were made before the last component failed.
                (too_long, {}, (10, msg("%1$s: '%2$s' could not be created", m, too_long)), 2)):
            with self.subTest(path=path[:20]):
                run = adm_in_host(m, "directory=" + path, "uid=1", "gid=1", "mode=0755", files=files,
                                  read=["/srv/old", "/srv/x/y"])
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, cleanup))
                self.assertEqual(run.files["/srv/old"] and run.files["/srv/old"]["owner"], [7, 7] if files else None)
                self.assertEqual(run.files["/srv/x/y"] is not None, cleanup == 2)

    SKEL = {"/skel": d("750"), "/skel/.profile": file("export PS1='$ '\n", "644"),
            "/skel/" + ODD: d("700"), "/skel/" + ODD + "/f": file("x\n", "600"),
            "/skel/link": {"symlink": ".profile"}}

    def test_skeleton_copy(self):
        home = "/home/" + ODD
        inner = [home + "/.profile", home + "/" + ODD, home + "/" + ODD + "/f", home + "/link"]
        for copy_perms, mode in (("true", "750"), ("True", "711"), (None, "711")):
            with self.subTest(copy_perms=copy_perms):
                args = ["uid=1000", "gid=1001", "mode=0711", "skelpath=/skel"]
                args += ["copy_perms=" + copy_perms] if copy_perms else []
                run = self.make(home, *args, files=self.SKEL, read=inner)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.files[home]["mode"], mode)
                for p in [home] + inner:
                    self.assertEqual(run.files[p]["owner"], [1000, 1001], p)
                self.assertEqual(run.content(home + "/.profile"), "export PS1='$ '\n")
                self.assertEqual(run.files[home + "/.profile"]["mode"], "644")
                self.assertEqual(run.files[home + "/link"]["link"], ".profile")

    def test_empty_skelpath_copies_nothing(self):
        run = self.make("/home/u", "uid=3", "gid=3", "mode=0700", "skelpath=", "copy_perms=true", files=self.SKEL,
                        read=["/home/u/.profile"])
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual((run.files["/home/u"]["mode"], run.files["/home/u/.profile"]), ("700", None))

    # Without these rights root cannot read a skeleton file only its owner
    # may read, as on a server that does not trust root.
    NO_DAC = ["dac_override", "dac_read_search"]

    # A skeleton the user may read all of.
    USER_SKEL = {"/skel": d("755"), "/skel/.profile": file("export PS1='$ '\n", "644"),
                 "/skel/key": file("secret\n", "400", owner=(1000, 0)), "/srv/homes": d("1777")}

    def test_copy_retried_as_the_user(self):
        files = self.USER_SKEL
        run = self.make("/srv/homes/u", "uid=1000", "gid=1001", "mode=0750", "skelpath=/skel", files=files,
                        drop_caps=self.NO_DAC, read=["/srv/homes/u/key", "/srv/homes/u/.profile"])
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(run.content("/srv/homes/u/key"), "secret\n")
        for p in ("/srv/homes/u", "/srv/homes/u/key", "/srv/homes/u/.profile"):
            self.assertEqual(run.files[p]["owner"], [1000, 1001], p)
        self.assertEqual(run.files["/srv/homes/u"]["mode"], "750")

    def test_copy_that_fails_again_as_the_user(self):
        files = dict(self.USER_SKEL, **{"/skel/key": file("secret\n", "000")})
        run = self.make("/srv/homes/u", "uid=1000", "gid=1000", "mode=0750", "skelpath=/skel", files=files,
                        drop_caps=self.NO_DAC)
        self.assertEqual((run.exit, run.cleanup), (1, 2))
        code, text = run.error
        prefix = msg(COPY, "make_directory", "/skel", "/srv/homes/u", "")[:-1]
        self.assertEqual(code, 11)
        # The reason is the first output line of the failed copy.
        self.assertTrue(text.startswith(prefix) and text.endswith("'"), text)
        reason = text[len(prefix):-1]
        self.assertTrue(reason.startswith("/usr/bin/cp: "), reason)
        self.assertIn(os.strerror(errno.EACCES), reason)
        self.assertNotIn("\n", reason)

    def test_failures_after_creation(self):
        m = "make_directory"
        for caps, error in ((["chown"], (13, msg(OWNERSHIP, m, "/srv/u", os.strerror(errno.EPERM)))),
                            (["fowner"], (14, msg("%1$s: Could not change access permission mode of '%2$s': '%3$s'",
                                                  m, "/srv/u", os.strerror(errno.EPERM))))):
            with self.subTest(caps=caps):
                run = self.make("/srv/u", "uid=1000", "gid=1000", "mode=0700", drop_caps=caps)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 2))
                self.assertEqual(run.files["/srv/u"]["kind"], "d")


class ChangeTest(unittest.TestCase):
    PATH = "/srv/" + ODD

    def change(self, *args, files=None, **opts):
        files = files if files is not None else {self.PATH: d("755", 1234, 1234)}
        return adm_in_host("change_directory_attrs", "directory=" + self.PATH, *args, files=files,
                           read=[self.PATH, "/srv/renamed"], **opts)

    def test_changes(self):
        cases = [
            (("mode=0700", "chown=5", "chgrp=6", "uid=any"), ("700", 5, 6)),
            (("mode=448", "uid=1234"), ("700", 1234, 1234)),
            (("mode=0750", "chgrp=7", "uid=any"), ("750", 1234, 7)),
        ]
        for args, (mode, uid, gid) in cases:
            with self.subTest(args=args):
                run = self.change(*args)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                f = run.files[self.PATH]
                self.assertEqual((f["mode"], f["owner"]), (mode, [uid, gid]))

    def test_rename(self):
        run = self.change("mode=0700", "rename=/srv/renamed", "chown=5", "uid=any")
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertIsNone(run.files[self.PATH])
        self.assertEqual((run.files["/srv/renamed"]["mode"], run.files["/srv/renamed"]["owner"][0]), ("700", 5))

    def test_failures(self):
        m, p = "change_directory_attrs", self.PATH
        cases = [
            (("mode=0700",), {}, (1, msg(MISSING, m, "uid")), 1, "755"),
            (("mode=0700", "uid=12a"), {}, (9, msg(INVALID, m, "12a", "uid")), 1, "755"),
            (("mode=abc", "uid=any"), {}, (9, msg(INVALID, m, "abc", "mode")), 1, "755"),
            (("mode=0700", "chown=me", "uid=any"), {}, (9, msg(INVALID, m, "me", "chown")), 1, "755"),
            (("mode=0700", "uid=1000"), {}, (18, msg(NOT_OWNER, m, p)), 1, "755"),
            (("mode=0700", "uid=any"), {p: None}, (19, msg(NO_SUCH, m, p)), 1, None),
            (("mode=0700", "rename=/no/such/dir", "uid=any"), {},
             (13, msg(OWNERSHIP, m, p, os.strerror(errno.ENOENT))), 2, "700"),
            (("mode=0700", "chown=5", "uid=any"), {"caps": ["chown"]},
             (13, msg(OWNERSHIP, m, p, os.strerror(errno.EPERM))), 2, "700"),
        ]
        for args, extra, error, cleanup, mode in cases:
            with self.subTest(args=args):
                files = {p: d("755", 1234, 1234)}
                files.update({k: v for k, v in extra.items() if k != "caps"})
                run = self.change(*args, files=files, drop_caps=extra.get("caps", ()))
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, cleanup))
                self.assertEqual(run.files[p] and run.files[p]["mode"], mode)
                self.assertEqual(run.files[p] and run.files[p]["owner"][0], mode and 1234)

    def test_path_that_cannot_be_examined(self):
        run = adm_in_host("change_directory_attrs", "directory=/etc/hostname/x", "mode=0700", "uid=any",
                          files={"/etc/hostname": file("h\n")})
        why = "Could not stat /etc/hostname/x: " + os.strerror(errno.ENOTDIR)
        self.assertEqual(run.error, (16, msg("%1$s: Could not read access modes of '%2$s': '%3$s'",
                                             "change_directory_attrs", "/etc/hostname/x", why)))


class DropTest(unittest.TestCase):
    def test_removes_a_tree(self):
        top = "/srv/-rf " + ODD
        files = {top: d("700", 1000, 1000), top + "/sub": d("555"), top + "/sub/f": file("x", "000"),
                 "/srv/keep": d()}
        run = adm_in_host("drop_directory", "directory=" + top, "uid=1000", files=files, read=[top, "/srv/keep"])
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertIsNone(run.files[top])
        self.assertEqual(set(run.files["/srv/keep"]["siblings"]) & {"keep", top[5:]}, {"keep"})

    def test_failures(self):
        m = "drop_directory"
        files = {"/srv/t": d("755", 1000, 1000), "/srv/t/f": file("x")}
        cases = [
            (("directory=/srv/t",), (), (1, msg(MISSING, m, "uid"))),
            (("directory=/srv/t", "uid=0"), (), (18, msg(NOT_OWNER, m, "/srv/t"))),
            (("directory=/srv/none", "uid=any"), (), (19, msg(NO_SUCH, m, "/srv/none"))),
            (("directory=/srv/t", "uid=any"), ("/srv",),
             (15, msg("%1$s: Could not remove directory or file '%2$s'", m, "/srv/t"))),
        ]
        for args, readonly, error in cases:
            with self.subTest(args=args):
                run = adm_in_host(m, *args, files=files, readonly=readonly, read=["/srv/t/f"])
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1))
                self.assertEqual(run.content("/srv/t/f"), "x")


class SplitTest(unittest.TestCase):
    MNTTAB = ("/dev/sda1 / ext4 rw 0 0\n"
              "srv1:/export/home /home nfs rw 0 0\n"
              "srv2:/export/a /mnt/a nfs rw 0 0\n"
              "srv3:/other /home/u/docs nfs rw 0 0\n"
              "srv4:/vol/odd\\040x /mnt/sp\\040ace nfs rw 0 0\n")
    FILES = {"/etc/mnttab": file(MNTTAB), "/home/u/docs/x": d(), "/home/u/file": file("f"),
             "/home/u/rel": {"symlink": "docs"}, "/l": {"symlink": "/home/u"},
             "/home/u/up": {"symlink": "../u/docs"}, "/mnt/ab/y": d(), "/mnt/sp ace/" + ODD: d(),
             "/c1": {"symlink": "/c2"}, "/c2": {"symlink": "c1"}, "/dangling": {"symlink": "/nowhere/z"}}

    def split(self, *args, files=None):
        return adm_in_host("split_server_path", *args, files=self.FILES if files is None else files,
                           hostname="here")

    def test_answers(self):
        cases = [
            ("/home/u/docs", "srv1", "/export/home/u/docs"),  # the first matching entry, not the longest
            ("/home/u/docs/x/", "srv1", "/export/home/u/docs/x"),
            ("/home/u/new/deeper", "srv1", "/export/home/u/new/deeper"),
            ("/home", "srv1", "/export/home"),
            ("/l/docs/x", "srv1", "/export/home/u/docs/x"),
            ("/home/u/rel/x", "srv1", "/export/home/u/docs/x"),
            ("/home/u/up", "srv1", "/export/home/u/docs"),
            ("/home/u/./docs/../docs//x", "srv1", "/export/home/u/docs/x"),
            ("/mnt/a", "here", "/mnt/a"),
            ("/mnt/ab/y", "here", "/mnt/ab/y"),  # /mnt/a does not hold /mnt/ab
            ("/mnt/sp ace/" + ODD + "/new", "srv4", "/vol/odd x/" + ODD + "/new"),
            ("/var/tmp", "here", "/var/tmp"),
            ("/", "here", "/"),
        ]
        for path, server, remote in cases:
            with self.subTest(path=path):
                run = self.split("filename=" + path)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.rows, [[("server", server), ("directory", remote)]])

    def test_refused(self):
        m = "split_server_path"
        cases = [
            ("filename=home/u", (9, msg(INVALID, m, "home/u", "filename"))),
            ("filename=", (9, msg(INVALID, m, "", "filename"))),
            ("filename=/home/u/file/new", (4, msg(NOT_PATH, m, "/home/u/file/new"))),
            ("filename=/nosuch/x", (4, msg(NOT_PATH, m, "/nosuch/x"))),
            ("filename=/..", (4, msg(NOT_PATH, m, "/.."))),
            ("filename=/c1/x", (4, msg(NOT_PATH, m, "/c1/x"))),
            ("filename=/dangling/q", (4, msg(NOT_PATH, m, "/dangling/q"))),
            ("filename=/" + "d" * 1100, (4, msg(NOT_PATH, m, "/" + "d" * 1100))),
            ("other=/x", (1, msg(MISSING, m, "filename"))),
        ]
        for arg, error in cases:
            with self.subTest(arg=arg[:40]):
                run = self.split(arg)
                self.assertEqual((run.exit, run.rows, run.error, run.cleanup), (1, [], error, 1))

    def test_kernel_mount_table_where_there_is_none(self):
        run = self.split("filename=/home/u/docs", files={"/etc/mnttab": None, "/home/u/docs": d()})
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual(run.rows, [[("server", "here"), ("directory", "/home/u/docs")]])

    def test_automount_mode(self):
        for path in ("/home/u/docs", "nodir", "/x"):
            with self.subTest(path=path):
                run = self.split("directory=" + path)
                self.assertEqual((run.exit, run.rows), (0, [[("directory", "false")]]), run.stderr)

    @unittest.skipUnless("autofs" in open("/proc/filesystems").read(), "no autofs in this kernel")
    def test_automounted_parent(self):
        auto = [line.split()[1] for line in open("/proc/self/mounts") if line.split()[2] == "autofs"]
        if not auto:
            self.skipTest("no autofs mount on this machine")
        run = self.split("directory=" + auto[0] + "/anything")
        self.assertEqual(run.rows, [[("directory", "true")]])


if __name__ == "__main__":
    unittest.main()
