"""tailor_client_root on a server holding a prepared diskless or cache-only
client tree."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_fixture import (CAT, OLD_VFSTAB, ROOT, VFSTAB_HEADER, adm_in_host, client_tree, dirs,  # noqa: E402
                            file, message, tab)
from harness import ADM  # noqa: E402

ID = "testhost.tailor_client_root"
CACHE_RW = "rw,backfstype=nfs,cachedir=/.cache/rootcache,backpath=/,non-shared,demandconst,cacheid=rootcache,local-access"
CACHE_RO = "ro,backfstype=nfs,cachedir=/.cache/rootcache,demandconst,local-access"
# Two server interfaces: one with a host entry, one without.
VETHS = ("v0=10.9.0.1/24", "v1=10.9.1.1/24")
READ = [ROOT + p for p in ("/etc/vfstab", "/etc/inet/hosts", "/reconfigure", "/etc/system", "/etc/bootrc",
                           "/etc/initpipe", "/kernel/misc/sysinit", "/var/spool/cron/crontabs/root",
                           "/.autoinstall/p1", "/.autoinstall/profile", "/.cache", "/COSINSTALL", "/usr",
                           "/etc/localtime", "/etc/timezone")]


def args(clienttype="COC", **over):
    a = dict(clienttype=clienttype, hostname="c1", ip_addr="10.9.0.5", run_hostname="srv",
             rootpath=ROOT, swappath="/export/swap/c1", execpath="/export/exec", kvmpath="/export/exec/kvm",
             sharepath="/export/share", profile="p1", profile_dir="/export/profiles", timezone="Europe/Berlin")
    a.update(over)
    return [k + "=" + v for k, v in a.items() if v is not None]


def tailor(*argv, files=None, **opts):
    return adm_in_host("tailor_client_root", *argv, files=files or client_tree(), read=READ, veths=VETHS, **opts)


DISKLESS_VFSTAB = VFSTAB_HEADER + "# kept too\n" + tab(
    "srv:/export/root/c1 - / nfs - - rw",
    "srv:/export/swap/c1 - /dev/swap nfs - - -",
    "/dev/swap - - swap - - -",
    "srv:/export/exec - /usr nfs - - ro",
    "srv:/export/exec/kvm - /usr/kvm nfs - - ro")
COC_VFSTAB = VFSTAB_HEADER + "# kept too\n" + tab(
    "srv:/export/root/c1 - / cachefs - - " + CACHE_RW,
    "srv:/export/root/c1/var - /var nfs - - hard,rw,llock",
    "swap - /tmp tmpfs - yes -",
    "srv:/export/exec - /usr cachefs - - " + CACHE_RO,
    "srv:/export/exec/kvm - /usr/kvm cachefs - - " + CACHE_RO)
# The client's own line replaced in place; the loopback and the server
# interface that has a host entry mapped; the other interface skipped.
CLIENT_HOSTS = "# client host table\n127.0.0.1\tlocalhost\n10.9.0.5\tc1\n10.9.0.1\tsrv-if0\n"


class KindsTest(unittest.TestCase):
    def test_diskless_and_cache_only_roots(self):
        # An absent clienttype is a diskless client; an empty kvmpath adds no /usr/kvm entry.
        no_kvm = DISKLESS_VFSTAB.replace("srv:/export/exec/kvm - /usr/kvm nfs - - ro\n", "")
        cases = (("DISKLESS", args("DISKLESS"), DISKLESS_VFSTAB),
                 ("COC", args("COC"), COC_VFSTAB),
                 ("absent", args(None, kvmpath=""), no_kvm))
        for kind, argv, vfstab in cases:
            with self.subTest(clienttype=kind):
                run = tailor(*argv)
                self.assertEqual((run.exit, run.error, run.cleanup), (0, None, None), run.stderr)
                self.assertEqual(run.content(ROOT + "/etc/vfstab"), vfstab)
                self.assertEqual(run.content(ROOT + "/etc/inet/hosts"), CLIENT_HOSTS)
                self.assertEqual(run.content(ROOT + "/reconfigure"), "")
                self.assertEqual(run.files[ROOT + "/usr"]["kind"], "d")
                coc = kind == "COC"
                self.assertEqual(run.content(ROOT + "/etc/system"),
                                 "set path_to_inst_bootstrap = 1\n" + ("rootfs:cachefs\n" if coc else ""))
                self.assertEqual(run.content(ROOT + "/var/spool/cron/crontabs/root"),
                                 "0 1 * * * /usr/sbin/cfsadmin -s all\n" if coc else None)
                self.assertEqual(run.content(ROOT + "/.autoinstall/p1"),
                                 "install_type initial_install\n" if coc else None)
                if coc:
                    self.assertEqual(run.files[ROOT + "/.autoinstall/profile"]["link"], "p1")
                    self.assertEqual(run.files[ROOT + "/.cache"]["kind"], "d")
                    self.assertEqual(run.content(ROOT + "/COSINSTALL"), "")
                else:
                    for p in ("/.autoinstall/profile", "/.cache", "/COSINSTALL"):
                        self.assertIsNone(run.files[ROOT + p])
                # The x86 steps of this x86 server.
                self.assertEqual(len(run.content(ROOT + "/etc/bootrc").splitlines()), 91)
                self.assertEqual((run.files[ROOT + "/etc/initpipe"]["kind"], run.files[ROOT + "/etc/initpipe"]["mode"]),
                                 ("p", "600"))
                self.assertEqual(len(run.content(ROOT + "/kernel/misc/sysinit").encode("utf-8", "surrogateescape")), 4)
                self.assertEqual(run.content(ROOT + "/etc/timezone"), "Europe/Berlin\n")
                self.assertEqual(run.files[ROOT + "/etc/localtime"]["link"], "/usr/share/zoneinfo/Europe/Berlin")

    def test_client_without_a_vfstab(self):
        run = tailor(*args("DISKLESS"), files=client_tree(**{ROOT + "/etc/vfstab": None}))
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(run.content(ROOT + "/etc/vfstab"), DISKLESS_VFSTAB.replace(VFSTAB_HEADER + "# kept too\n", ""))
        self.assertEqual(run.files[ROOT + "/etc/vfstab"]["mode"], "644")

    def test_boot_script(self):
        run = tailor(*args("DISKLESS"))
        lines = run.content(ROOT + "/etc/bootrc").splitlines()
        self.assertEqual(lines[:2], ["# Set Primary Drive Boot Path", "#setprop boot-path %s"])
        for line in ("getprop boot-path bp", "getprop boot-args bootargs", "set boot_timeout 60",
                     'echo "<<< Current Boot Parameters >>>"', "setprop whoami $bootfile",
                     "\tsource /etc/bootrc", "\trun $bootfile"):
            self.assertIn(line, lines)
        self.assertEqual(run.files[ROOT + "/etc/bootrc"]["mode"], "644")

    def test_window_system_entry(self):
        xpanel = "/export/exec/xpanel"
        mount = [["mount", "-t", "tmpfs", "tmpfs", xpanel]]
        cases = (("separate", "DISKLESS", mount, "srv:/export/exec/xpanel - /usr/xpanel nfs - yes ro"),
                 ("separate", "COC", mount, "srv:/export/exec/xpanel - /usr/xpanel cachefs - yes " + CACHE_RO),
                 ("same", "DISKLESS", [], None))
        for where, kind, setup, entry in cases:
            with self.subTest(xpanel=where, clienttype=kind):
                run = tailor(*args(kind), files=client_tree(**dirs(xpanel)), setup=setup)
                self.assertEqual(run.exit, 0, run.stderr)
                lines = run.content(ROOT + "/etc/vfstab").splitlines()
                xp = [l for l in lines if "/usr/xpanel" in l]
                self.assertEqual(xp, [] if entry is None else tab(entry).splitlines())
                if entry:
                    # Right after the /usr entry.
                    self.assertIn(" /usr ", lines[lines.index(xp[0]) - 1])


class X86Test(unittest.TestCase):
    def test_existing_files_and_sparc_server(self):
        own_bootrc = "# the administrator's own\n"
        files = client_tree(**{ROOT + "/etc/bootrc": file(own_bootrc, "600"),
                               ROOT + "/etc/path_to_inst": file('"/pci@0" 0 "pci"\n'),
                               ROOT + "/etc/initpipe": file("stale")})
        run = tailor(*args("DISKLESS"), files=files)
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual((run.content(ROOT + "/etc/bootrc"), run.files[ROOT + "/etc/bootrc"]["mode"]), (own_bootrc, "600"))
        self.assertIsNone(run.content(ROOT + "/etc/system"))
        self.assertEqual(run.files[ROOT + "/etc/initpipe"]["kind"], "p")

        # A server preparing SPARC clients runs none of the x86 steps.
        run = tailor(*args("DISKLESS"), env={"ADM_INSTRUCTION_SET": "sparc"})
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        for p in ("/etc/bootrc", "/etc/initpipe", "/kernel/misc/sysinit"):
            self.assertIsNone(run.files[ROOT + p], p)
        self.assertEqual(run.content(ROOT + "/etc/vfstab"), DISKLESS_VFSTAB)


class FailureTest(unittest.TestCase):
    def test_refused_arguments_change_nothing(self):
        cases = (
            (args("diskless"), {}, (10, message(CAT, 10, ID, "diskless", "clienttype"))),
            (args("COC", hostname=None), {}, (10, message(CAT, 10, ID, '""', "hostname"))),
            (args("COC", run_hostname=""), {}, (10, message(CAT, 10, ID, '""', "run_hostname"))),
            (args("COC", rootpath=None), {}, (1, message(CAT, 1, ID, "rootpath"))),
            (args("COC", execpath=""), {}, (1, message(CAT, 1, ID, "execpath"))),
            (args("COC"), {"ADM_INSTRUCTION_SET": "mips"},
             (1, message(CAT, 1, ID, "ADM_INSTRUCTION_SET names no known instruction set (i386 or sparc)"))),
            # A profile is a file name: a path would reach outside the client root.
            (args("COC", profile="../../../etc/passwd"), {},
             (10, message(CAT, 10, ID, "../../../etc/passwd", "profile"))),
            (args("COC", rootpath="/export/" + "r" * 1100), {},
             (10, message(CAT, 10, ID, "/export/" + "r" * 1100, "rootpath"))),
        )
        for argv, env, error in cases:
            with self.subTest(error=error[1][:80]):
                run = tailor(*argv, env=env)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1), run.stderr)
                self.assertEqual(run.content(ROOT + "/etc/vfstab"), OLD_VFSTAB)

    def test_vfstab_that_cannot_be_written(self):
        vfstab = ROOT + "/etc/vfstab"
        run = tailor(*args("DISKLESS"), readonly=[vfstab])
        self.assertEqual((run.exit, run.error, run.cleanup),
                         (1, (38, message(CAT, 38, ID, "srv:" + ROOT, vfstab)), 1))
        self.assertEqual(run.content(vfstab), OLD_VFSTAB)
        self.assertEqual(run.files[ROOT + "/reconfigure"], None)

        # Once the root entry is in, a later entry that cannot be written
        # leaves the host partly changed (a blank cannot be in a column).
        run = tailor(*args("DISKLESS", swappath="/export/swap/c 1"))
        self.assertEqual((run.exit, run.error, run.cleanup),
                         (1, (38, message(CAT, 38, ID, "srv:/export/swap/c 1", vfstab)), 2))
        self.assertEqual(run.content(vfstab), VFSTAB_HEADER + "# kept too\n" + tab("srv:/export/root/c1 - / nfs - - rw"))

    def test_host_table_that_cannot_be_written(self):
        hosts = ROOT + "/etc/inet/hosts"
        run = tailor(*args("DISKLESS", hostname="c1 evil"))
        self.assertEqual((run.exit, run.error, run.cleanup), (1, (38, message(CAT, 38, ID, "c1 evil", hosts)), 2))
        self.assertEqual(run.content(hosts), "# client host table\n127.0.0.1\tlocalhost\n10.9.0.5\told-name\n")


class RepeatTest(unittest.TestCase):
    def test_running_twice(self):
        argv = args("COC")
        first = [ADM, "run", "tailor_client_root"] + argv
        run = tailor(*argv, setup=[first])
        self.assertEqual(run.exit, 0, run.stderr)
        # The vfstab and host table are rebuilt; appended lines come twice.
        self.assertEqual(run.content(ROOT + "/etc/vfstab"), COC_VFSTAB)
        self.assertEqual(run.content(ROOT + "/etc/inet/hosts"), CLIENT_HOSTS)
        self.assertEqual(run.content(ROOT + "/etc/system"), "set path_to_inst_bootstrap = 1\nrootfs:cachefs\n" * 2)
        self.assertEqual(run.content(ROOT + "/var/spool/cron/crontabs/root"),
                         "0 1 * * * /usr/sbin/cfsadmin -s all\n" * 2)
        self.assertEqual(run.files[ROOT + "/.autoinstall/profile"]["link"], "p1")
        # Only one temporary file was ever used, and none is left.
        self.assertEqual([n for n in run.files[ROOT + "/etc/vfstab"]["siblings"] if n.startswith(".")], [])


if __name__ == "__main__":
    unittest.main()
