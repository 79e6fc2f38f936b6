"""describe_mounts, withdraw_share and enum_install_mounts on test hosts."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402

CAT = "system_msgs"
COLUMNS = ["resource", "fsckdev", "mountpt", "fstype", "fsckpass", "automount", "options"]
LONG = "o" * 3000

VFSTAB = ("#device\tdevice\tmount\tFS\tfsck\tmount\tmount\n"
          "#to mount\tto fsck\tpoint\ttype\tpass\tat boot\toptions\n"
          "\n"
          "/dev/dsk/c0t0d0s0 /dev/rdsk/c0t0d0s0 /  ufs 1 no -\n"
          "/dev/swap\t-\t-\tswap\t-\tno\t-\n"
          "   # indented comment\n"
          "srv:/export/a  -\t/mnt/a\n"
          "srv:/export/b - /mnt/b nfs - yes " + LONG + "\n")


def row(*values):
    return list(zip(COLUMNS, values))


class DescribeMountsTest(unittest.TestCase):
    def test_vfstab_file(self):
        for args in (["takeeffect=bootonly"], ["takeeffect=bootonly", "vfstab=/data12/tab"]):
            with self.subTest(args=args):
                path = "/data12/tab" if len(args) > 1 else "/etc/vfstab"
                run = adm_in_host("describe_mounts", *args, files={"/data12": {"dir": True}, path: file(VFSTAB)})
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.rows, [
                    row("/dev/dsk/c0t0d0s0", "/dev/rdsk/c0t0d0s0", "/", "ufs", "1", "no", ""),
                    row("/dev/swap", "", "", "swap", "", "no", ""),
                    row("srv:/export/a", "", "/mnt/a"),
                    # A line longer than any fixed buffer is still one row.
                    row("srv:/export/b", "", "/mnt/b", "nfs", "", "yes", LONG),
                ])

    def test_running_table(self):
        # The test host mounts /proc and a tmpfs on /tmp; a mount point with
        # a blank comes back unescaped.
        run = adm_in_host("describe_mounts", files={"/data12": {"dir": True}, "/data12/a b": {"dir": True}},
                          setup=[["mount", "-t", "tmpfs", "-o", "size=1m,mode=700", "scratch", "/data12/a b"]])
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        rows = {dict(r)["mountpt"]: dict(r) for r in run.rows}
        self.assertEqual([n for n, _ in run.rows[0]], COLUMNS)
        self.assertEqual(rows["/proc"]["fstype"], "proc")
        mine = rows["/data12/a b"]
        self.assertEqual((mine["resource"], mine["fsckdev"], mine["fstype"], mine["fsckpass"], mine["automount"]),
                         ("scratch", "", "tmpfs", "", "no"))
        self.assertIn("mode=700", mine["options"])
        # Absent and empty takeeffect both list the running table.
        again = adm_in_host("describe_mounts", "takeeffect=", "vfstab=/nonexistent")
        self.assertEqual(again.exit, 0)
        self.assertIn("/proc", [dict(r)["mountpt"] for r in again.rows])

    def test_errors(self):
        for args, code, msg_args in ((["takeeffect=nowandboot"], 10, ("describe_mounts", "nowandboot", "takeeffect")),
                                     (["takeeffect=bootonly", "vfstab=/no/such"], 44, ("describe_mounts", "/no/such")),
                                     (["takeeffect=bootonly"], 44, ("describe_mounts", "/etc/vfstab"))):
            with self.subTest(args=args):
                run = adm_in_host("describe_mounts", *args, files={"/etc/vfstab": None})
                self.assertEqual((run.exit, run.rows, run.cleanup), (1, [], 1))
                self.assertEqual(run.error, (code, message(CAT, code, *msg_args)))


EXPORTS = ("# boot-time exports\n"
           "/export/root/c1 c1(rw,no_root_squash,no_subtree_check) c2(ro,no_subtree_check)\n"
           "/export/swap/c1 \\\n    c1(rw,no_subtree_check)   # swap of c1\n"
           "\"/export/with blank\" c1(ro,no_subtree_check)\n"
           "/export/exec -ro C1 c3\n")
DFSTAB = ("share -F nfs -o rw=c1:c2,root=c1 -d \"root of c1\" /export/root/c1\n"
          "share -F nfs -o ro=c1 /export/exec\n"
          "share -F nfs /export/open\n")
HOSTS = "127.0.0.1 localhost\n10.9.0.1 c1\n10.9.0.2 c2\n10.9.0.3 c3\n"


def share_host(*args, setup_exports=True, **opts):
    files = {"/etc/hosts": file(HOSTS), "/etc/exports": file(EXPORTS), "/etc/dfs": {"dir": True},
             "/etc/dfs/dfstab": file(DFSTAB)}
    for d in ("/export", "/export/root", "/export/root/c1", "/export/swap", "/export/swap/c1",
              "/export/with blank", "/export/exec"):
        files[d] = {"dir": True}
    setup = [["exportfs", "-ra"]] if setup_exports else []
    return adm_in_host("withdraw_share", *args, files=files, setup=setup,
                       read=["/etc/exports", "/etc/dfs/dfstab", "/var/lib/nfs/etab"], **opts)


def running(run):
    """The (path, client) pairs of the running export table."""
    pairs = set()
    for line in (run.content("/var/lib/nfs/etab") or "").splitlines():
        path, client = line.split("\t", 1)
        pairs.add((path.replace("\\040", " "), client.split("(")[0]))
    return pairs


class WithdrawShareTest(unittest.TestCase):
    ALL_RUNNING = {("/export/root/c1", "c1"), ("/export/root/c1", "c2"), ("/export/swap/c1", "c1"),
                   ("/export/with blank", "c1"), ("/export/exec", "c1"), ("/export/exec", "c3")}

    def test_one_host(self):
        run = share_host("pathname=/export/root/c1/", "hostname=c1", "fstype=nfs")
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(running(run), self.ALL_RUNNING - {("/export/root/c1", "c1")})
        self.assertEqual(run.content("/etc/exports"), EXPORTS.replace(
            " c1(rw,no_root_squash,no_subtree_check) c2", " c2"))
        self.assertEqual(run.content("/etc/dfs/dfstab"), DFSTAB.replace("rw=c1:c2,root=c1", "rw=c2"))

    def test_last_client_takes_the_whole_entry(self):
        # Without clients an entry would share the path with every host.
        run = share_host("pathname=/export/swap/c1", "hostname=C1")
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertNotIn("/export/swap/c1", run.content("/etc/exports"))
        run = share_host("pathname=/export/exec", "hostname=c1", "takeeffect=bootonly")
        self.assertIn("/export/exec -ro c3\n", run.content("/etc/exports"))
        self.assertNotIn("/export/exec", run.content("/etc/dfs/dfstab"))
        self.assertEqual(running(run), self.ALL_RUNNING)

    def test_whole_share_and_takeeffect(self):
        run = share_host("pathname=/export/with blank", "takeeffect=nowonly")
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual(running(run), self.ALL_RUNNING - {("/export/with blank", "c1")})
        self.assertEqual(run.content("/etc/exports"), EXPORTS)
        run = share_host("pathname=/export/root/c1")
        self.assertEqual(running(run), self.ALL_RUNNING - {("/export/root/c1", "c1"), ("/export/root/c1", "c2")})
        self.assertNotIn("/export/root/c1", run.content("/etc/exports"))
        self.assertNotIn("/export/root/c1", run.content("/etc/dfs/dfstab"))

    def test_share_that_is_not_there_is_withdrawn(self):
        run = share_host("pathname=/export/none", "hostname=c1", setup_exports=False)
        self.assertEqual((run.exit, run.error), (0, None))
        self.assertEqual(run.content("/etc/exports"), EXPORTS)

    def test_errors(self):
        m = "testhost.withdraw_share"
        cases = [
            (["fstype=ufs", "pathname=/export/exec"], 10, (m, "ufs", "fstype"), 1),
            (["hostname=c1"], 1, (m, "pathname"), 1),
            (["pathname=", "hostname=c1"], 10, (m, '""', "pathname"), 1),
            (["pathname=/export/exec", "hostname="], 10, (m, '""', "hostname"), 1),
            (["pathname=/export/exec", "takeeffect=later"], 10, (m, "later", "takeeffect"), 1),
        ]
        for args, code, msg_args, cleanup in cases:
            with self.subTest(args=args):
                run = share_host(*args)
                self.assertEqual((run.exit, run.cleanup), (1, cleanup))
                self.assertEqual(run.error, (code, message(CAT, code, *msg_args)))
                self.assertEqual(run.content("/etc/exports"), EXPORTS)
        # The running share went, then the boot-time file cannot change.
        run = share_host("pathname=/export/exec", readonly=["/etc"])
        self.assertEqual((run.exit, run.cleanup, run.error[0]), (1, 2, 3))
        self.assertEqual(run.content("/etc/exports"), EXPORTS)


class InstallMountsTest(unittest.TestCase):
    def test_fixed_rows(self):
        expected = [[("mountpt", "/export/install/Korvix_2.0"), ("warning", "placeholder_incomplete")],
                    [("mountpt", "/export/install/Korvix_2.1"), ("warning", "placeholder_incomplete")]]
        for args in ([], ["path=/somewhere/else"]):
            run = adm_in_host("enum_install_mounts", *args)
            self.assertEqual((run.exit, run.rows), (0, expected))
        run = adm_in_host("enum_install_mounts", "path=")
        self.assertEqual((run.exit, run.cleanup), (1, 1))
        self.assertEqual(run.error, (10, message(CAT, 10, "enum_install_mounts", "", "path")))


if __name__ == "__main__":
    unittest.main()
