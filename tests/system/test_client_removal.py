"""prepare_install_client, purge_client_root and purge_server_entries on a
server with a client's root, swap and dump files, boot files and shares."""
import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_fixture import CAT, ROOT, adm_in_host, client_tree, dirs, file, message  # noqa: E402

HEX = "0A090005"  # 10.9.0.5
IMAGE = "/export/install/img"
SPARC = {"ADM_INSTRUCTION_SET": "sparc"}


def argv(**a):
    return [k + "=" + v for k, v in a.items() if v is not None]


class InstallClientTest(unittest.TestCase):
    IMAGE_FILES = dict(dirs(IMAGE + "/boot/i86pc", IMAGE + "/boot/sparc"),
                       **{IMAGE + "/boot/i86pc/rplboot": file("x86 boot"), IMAGE + "/boot/sparc/netboot": file("sparc boot")})
    ARGS = dict(hostname="c1", ip_addr="10.9.0.5", install_hostname="srv", install_hierarchy=IMAGE, rootpath=ROOT)

    def prepare(self, env=None, files=None, **over):
        a = dict(self.ARGS, **over)
        return adm_in_host("prepare_install_client", *argv(**a), files=self.IMAGE_FILES if files is None else files,
                           env=env, read=["/rplboot/" + HEX, "/tftpboot/" + HEX])

    def test_boot_file_of_the_client(self):
        for server, env, area, program in (("x86", None, "/rplboot", "i86pc/rplboot"),
                                           ("SPARC", SPARC, "/tftpboot", "sparc/netboot")):
            with self.subTest(server=server):
                run = self.prepare(env)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                entry = run.files[area + "/" + HEX]
                self.assertEqual((entry["kind"], entry["link"]), ("l", IMAGE + "/boot/" + program))
                other = "/tftpboot/" if area == "/rplboot" else "/rplboot/"
                self.assertIsNone(run.files[other + HEX])

    def test_failures(self):
        id_ = "testhost.prepare_install_client"
        cases = (
            (dict(hostname=None), (1, message(CAT, 1, id_, "hostname"))),
            (dict(ip_addr=""), (10, message(CAT, 10, id_, '""', "ip_addr"))),
            (dict(ip_addr="c1"), (10, message(CAT, 10, id_, "c1", "ip_addr"))),
            (dict(install_hostname=""), (10, message(CAT, 10, id_, '""', "install_hostname"))),
            (dict(install_hierarchy="img"), (10, message(CAT, 10, id_, "img", "install_hierarchy"))),
            # An image without its boot program is a failure, not a dangling link.
            (dict(install_hierarchy="/export/install/none"),
             (3, message(CAT, 3, id_, "stat /export/install/none/boot/sparc/netboot", os.strerror(errno.ENOENT)))),
        )
        for over, error in cases:
            with self.subTest(error=error[1]):
                run = self.prepare(SPARC, **over)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1), run.stderr)
                self.assertIsNone(run.files["/tftpboot/" + HEX])


class PurgeClientRootTest(unittest.TestCase):
    READ = [ROOT, "/export/swap/c1", "/export/dump/c1", "/tftpboot/" + HEX, "/tftpboot/" + HEX + ".SPARC",
            "/rplboot/" + HEX, "/tftpboot/netboot", "/export/root", "/export/install/export/exec/kvm/i386.i86pc",
            "/export/exec/kvm/i386.i86pc"]

    def files(self, **extra):
        f = client_tree(**dirs("/tftpboot", "/rplboot", ROOT + "/usr/bin"))
        f.update({ROOT + "/usr/bin/ls": file("elf"), "/tftpboot/netboot": file("boot"),
                  "/tftpboot/" + HEX: file("link stand-in"), "/tftpboot/" + HEX + ".SPARC": file("x"),
                  "/rplboot/" + HEX: file("x")})
        f.update(extra)
        return f

    def purge(self, files=None, setup=(), **over):
        a = dict(hostname="c1", ip_addr="10.9.0.5", rootpath=ROOT, swappath="/export/swap/c1",
                 dumppath="/export/dump/c1")
        a.update(over)
        return adm_in_host("purge_client_root", *argv(**a), files=files or self.files(), read=self.READ, setup=setup)

    def test_everything_removed(self):
        run = self.purge()
        self.assertEqual((run.exit, run.error, run.cleanup), (0, None, None), run.stderr)
        for p in (ROOT, "/export/swap/c1", "/export/dump/c1", "/tftpboot/" + HEX, "/tftpboot/" + HEX + ".SPARC",
                  "/rplboot/" + HEX):
            self.assertIsNone(run.files[p], p)
        self.assertEqual(run.content("/tftpboot/netboot"), "boot")
        self.assertEqual(run.files["/export/root"]["kind"], "d")

    def test_kept_paths(self):
        image = "/export/install/export/exec/kvm/i386.i86pc"
        cases = (
            ("LOCAL and -", dict(rootpath="LOCAL", swappath="-", dumppath=""), [ROOT, "/export/swap/c1", "/export/dump/c1"]),
            ("install image", dict(rootpath=image, swappath="-", dumppath="-"), [image]),
            ("boot files kept", dict(rootpath="-", swappath="-", dumppath="-", preserve_host_info="yes"),
             ["/tftpboot/" + HEX, "/rplboot/" + HEX]),
        )
        for name, over, kept in cases:
            with self.subTest(name):
                run = self.purge(files=self.files(**dirs(image)), **over)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                for p in kept:
                    self.assertIsNotNone(run.files[p], p)
        # Two characters are needed before "/export/exec/kvm/".
        run = self.purge(files=self.files(**dirs("/export/exec/kvm/i386.i86pc")), rootpath="/export/exec/kvm/i386.i86pc")
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertIsNone(run.files["/export/exec/kvm/i386.i86pc"])

    def test_refused_paths(self):
        id_ = "testhost.purge_client_root"
        for name, value in (("rootpath", "/export"), ("rootpath", "/"), ("swappath", "export/swap/c1"),
                            ("rootpath", "/export/"), ("rootpath", "//export"), ("dumppath", "/export/root/.."),
                            ("rootpath", "/export/./root")):
            with self.subTest(**{name: value}):
                run = self.purge(**{name: value})
                self.assertEqual((run.exit, run.error, run.cleanup), (1, (10, message(CAT, 10, id_, value, name)), 1))
                self.assertIsNotNone(run.files[ROOT])
                self.assertIsNotNone(run.files["/export/swap/c1"])

    def test_failures_do_not_stop_the_removal(self):
        id_ = "testhost.purge_client_root"
        # A missing root is reported, and the swap and dump files still go.
        files = self.files()
        del files[ROOT + "/usr/bin/ls"]
        for p in [p for p in files if p.startswith(ROOT)]:
            del files[p]
        run = self.purge(files=files)
        # Some parts removed, one not: a failure that left the host partly changed.
        self.assertEqual((run.exit, run.error, run.cleanup),
                         (1, (37, message(CAT, 37, id_, "rm " + ROOT, os.strerror(errno.ENOENT))), 2))
        self.assertIsNone(run.files["/export/swap/c1"])
        self.assertIsNone(run.files["/tftpboot/" + HEX])

        # What rm says about a part it cannot remove is the reason; the error
        # set last is the one reported.
        run = self.purge(setup=[["mount", "-t", "tmpfs", "tmpfs", ROOT + "/usr"]], dumppath="/export/dump/none")
        self.assertEqual((run.exit, run.cleanup), (1, 2))
        self.assertEqual(run.error, (37, message(CAT, 37, id_, 'unlink("/export/dump/none")', os.strerror(errno.ENOENT))))
        self.assertIsNone(run.files["/export/swap/c1"])
        run = self.purge(setup=[["mount", "-t", "tmpfs", "tmpfs", ROOT + "/usr"]], swappath="-", dumppath="-")
        self.assertEqual((run.exit, run.cleanup), (1, 2))
        self.assertEqual(run.error[0], 37)
        self.assertTrue(run.error[1].startswith(message(CAT, 37, id_, "rm " + ROOT, "/usr/bin/rm: cannot remove")),
                        run.error[1])
        self.assertIn("/usr", run.error[1])
        self.assertIsNotNone(run.files[ROOT])
        # Nothing removed at all: the host is unchanged.
        run = self.purge(files=files, swappath="/export/swap/none", dumppath="-", preserve_host_info="yes")
        self.assertEqual((run.exit, run.cleanup), (1, 1))
        self.assertEqual(run.error[0], 37)


class PurgeServerEntriesTest(unittest.TestCase):
    HOSTS = "127.0.0.1\tlocalhost\n10.9.0.5\tc1\n10.9.0.6\tc2\n"
    EXPORTS = ("/export/root/c1\tc1(rw,no_subtree_check)\n/export/swap/c1\tc1(rw,no_subtree_check)\n"
               "/export/dump/c1\tc1(rw,no_subtree_check) c2(ro,no_subtree_check)\n")

    def purge(self, **over):
        a = dict(hostname="c1", rootpath="-", swappath="LOCAL", dumppath="/export/dump/c1")
        a.update(over)
        # Linux shares directories only, so the swap and dump areas are directories here.
        files = client_tree(**{"/etc/hosts": file(self.HOSTS), "/etc/exports": file(self.EXPORTS)},
                            **dirs("/export/swap/c1", "/export/dump/c1"))
        setup = [["exportfs", "-o", "rw,no_subtree_check", c + ":" + p]
                 for c, p in (("c1", ROOT), ("c1", "/export/swap/c1"), ("c1", "/export/dump/c1"), ("c2", "/export/dump/c1"))]
        return adm_in_host("purge_server_entries", *argv(**a), files=files, setup=setup,
                           read=["/etc/exports", "/var/lib/nfs/etab"])

    @staticmethod
    def entries(text):
        return [line.split() for line in text.splitlines()]

    @staticmethod
    def shares(run):
        return sorted(tuple(l.split("(")[0].split("\t")) for l in run.content("/var/lib/nfs/etab").splitlines())

    def test_only_the_dump_share(self):
        run = self.purge()
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(self.shares(run), [("/export/dump/c1", "c2"), (ROOT, "c1"), ("/export/swap/c1", "c1")])
        self.assertEqual(self.entries(run.content("/etc/exports")),
                         self.entries(self.EXPORTS.replace("c1(rw,no_subtree_check) c2", "c2")))

    def test_every_share_of_the_client(self):
        run = self.purge(rootpath=ROOT, swappath="/export/swap/c1")
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(self.shares(run), [("/export/dump/c1", "c2")])
        self.assertEqual(self.entries(run.content("/etc/exports")), [["/export/dump/c1", "c2(ro,no_subtree_check)"]])

    def test_refused(self):
        id_ = "testhost.purge_server_entries"
        cases = ((dict(rootpath="", swappath="", dumppath=""),
                  (2, message(CAT, 2, id_, "rootpath, swappath, dumppath"))),
                 (dict(rootpath="/export"), (10, message(CAT, 10, id_, "/export", "rootpath"))),
                 (dict(hostname=""), (10, message(CAT, 10, id_, '""', "hostname"))),
                 (dict(swappath=None), (1, message(CAT, 1, id_, "swappath"))))
        for over, error in cases:
            with self.subTest(error=error[1]):
                run = self.purge(**over)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1))
                self.assertEqual(run.content("/etc/exports"), self.EXPORTS)


if __name__ == "__main__":
    unittest.main()
