"""tailor_legacy_client_root on a server holding the root of a client that
boots an older release."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_fixture import CAT, ROOT, adm_in_host, dirs, file, message, tab  # noqa: E402
from harness import ADM  # noqa: E402

METHOD = "tailor_legacy_client_root"
ZONES = "/export/share/lib/zoneinfo"
TTYTAB = ('# name getty type status comments\n'
          'console "/usr/etc/getty std.9600" vexa on local secure\n'
          'ttya "/usr/etc/getty std.9600" unknown off local\n'
          'ttyb "/usr/etc/getty vexa.9600" vexa off local\n')
OLD_FSTAB = "/dev/sd0a / 4.2 rw 1 1\n"
READ = [ROOT + p for p in ("/etc/fstab", "/etc/hosts", "/etc/defaultdomain", "/etc/ttytab", "/var/yp", "/var/yp-",
                           "/var/yp/Makefile", "/var/yp/updaters", "/var/yp/aliases", "/dev/console", "/dev/null",
                           "/dev/ptyp0", "/dev/ttyqf", "/dev/ttyrf", "/dev/win0", "/dev/win47", "/usr")]
READ += [ZONES + "/localtime"]


def tree(**extra):
    files = dirs(ROOT, ROOT + "/etc", ROOT + "/var/yp", "/export/exec", "/export/share", ZONES + "/US",
                 ZONES + "/America")
    files.update({
        ROOT + "/etc/fstab": file(OLD_FSTAB),
        ROOT + "/etc/ttytab": file(TTYTAB),
        ROOT + "/var/yp/Makefile": file("all:\n"),
        ROOT + "/var/yp/updaters": file("updaters\n"),
        ROOT + "/var/yp/aliases": file("kept\n"),
        ZONES + "/America/Los_Angeles": file("TZif pacific\n"),
    })
    files.update(extra)
    return files


def args(**over):
    a = dict(hostname="c1", ip_addr="10.9.0.5", run_hostname="srv", term="xterm", timezone="US/Pacific",
             run_ip_addr="10.9.0.1", nameservice="nis", domain="example.org", rootpath=ROOT,
             swappath="/export/swap/c1", execpath="/export/exec", kvmpath="/export/exec/kvm",
             sharepath="/export/share")
    a.update(over)
    return [k + "=" + v for k, v in a.items() if v is not None]


# Zone files are often relative links to others.
ZONE_LINK = ["ln", "-s", "../America/Los_Angeles", ZONES + "/US/Pacific"]


def tailor(*argv, files=None, setup=(), **opts):
    return adm_in_host(METHOD, *argv, files=files or tree(), read=READ, setup=[ZONE_LINK] + list(setup), **opts)


FSTAB = tab("srv:/export/root/c1 / nfs rw 0 0",
            "srv:/export/exec /usr nfs ro 0 0",
            "srv:/export/exec/kvm /usr/kvm nfs ro 0 0",
            "srv:/export/share /usr/share nfs ro 0 0")


class LegacyTest(unittest.TestCase):
    def test_client_in_a_domain(self):
        run = tailor(*args())
        self.assertEqual((run.exit, run.error, run.cleanup), (0, None, None), run.stderr)
        self.assertEqual(run.content(ROOT + "/etc/fstab"), FSTAB)
        self.assertEqual(run.files[ROOT + "/usr"]["kind"], "d")
        self.assertEqual(run.content(ROOT + "/etc/hosts"), "10.9.0.5\tc1\n10.9.0.1\tsrv\n")
        self.assertEqual(run.content(ROOT + "/etc/defaultdomain"), "example.org\n")
        self.assertIsNone(run.files[ROOT + "/var/yp/Makefile"])
        self.assertIsNone(run.files[ROOT + "/var/yp/updaters"])
        self.assertEqual(run.content(ROOT + "/var/yp/aliases"), "kept\n")
        # Only the first "vexa" of a line is the terminal type.
        self.assertEqual(run.content(ROOT + "/etc/ttytab"), TTYTAB.replace(
            '" vexa on', '" xterm on').replace('getty vexa.9600" vexa', 'getty xterm.9600" vexa'))
        self.assertEqual((run.files[ZONES + "/localtime"]["kind"], run.content(ZONES + "/localtime")),
                         ("-", "TZif pacific\n"))
        devices = {"/dev/console": [5, 1], "/dev/null": [1, 3], "/dev/ptyp0": [2, 0], "/dev/ttyqf": [3, 31],
                   "/dev/ttyrf": [3, 47], "/dev/win0": [4, 1], "/dev/win47": [4, 48]}
        for path, numbers in devices.items():
            self.assertEqual((run.files[ROOT + path]["kind"], run.files[ROOT + path]["rdev"]), ("c", numbers), path)

    def test_clients_without_a_domain(self):
        # "ufs" does not even read domain; an empty domain is no domain.
        for ns, domain in (("ufs", "example.org"), ("nis", "")):
            with self.subTest(nameservice=ns, domain=domain):
                run = tailor(*args(nameservice=ns, domain=domain))
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.content(ROOT + "/etc/defaultdomain"), "noname\n")
                self.assertIsNone(run.files[ROOT + "/var/yp"])
                self.assertEqual(run.files[ROOT + "/var/yp-"]["kind"], "d")

    def test_refused_arguments_change_nothing(self):
        cases = (
            (args(nameservice="all", domain=None), (1, message(CAT, 1, METHOD, "domain"))),
            (args(nameservice="NIS"), (10, message(CAT, 10, METHOD, "NIS", "nameservice"))),
            (args(hostname=None), (1, message(CAT, 1, METHOD, "hostname"))),
            (args(term=""), (10, message(CAT, 10, METHOD, '""', "term"))),
            (args(rootpath=""), (10, message(CAT, 10, METHOD, '""', "rootpath"))),
            (args(sharepath=None), (1, message(CAT, 1, METHOD, "sharepath"))),
            (args(term="vt100 on"), (10, message(CAT, 10, METHOD, "vt100 on", "term"))),
            (args(domain="example.org\nevil"), (10, message(CAT, 10, METHOD, "example.org\nevil", "domain"))),
            (args(timezone="../../../etc/shadow"), (10, message(CAT, 10, METHOD, "../../../etc/shadow", "timezone"))),
        )
        for argv, error in cases:
            with self.subTest(error=error[1]):
                run = tailor(*argv)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 1), run.stderr)
                self.assertEqual(run.content(ROOT + "/etc/fstab"), OLD_FSTAB)
                self.assertIsNone(run.files[ROOT + "/etc/defaultdomain"])

    def test_running_twice_and_kept_files(self):
        argv = args(run_ip_addr="")
        own = {ZONES + "/localtime": file("TZif own\n")}
        run = tailor(*argv, files=tree(**own), setup=[[ADM, "run", METHOD] + argv])
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(run.content(ROOT + "/etc/fstab"), FSTAB)
        self.assertEqual(run.content(ROOT + "/etc/defaultdomain"), "example.org\n" * 2)
        # An empty server address writes no server entry.
        self.assertEqual(run.content(ROOT + "/etc/hosts"), "10.9.0.5\tc1\n")
        self.assertEqual(run.content(ZONES + "/localtime"), "TZif own\n")

    def test_failures_after_the_root_entry(self):
        fstab = ROOT + "/etc/fstab"
        run = tailor(*args(), readonly=[fstab])
        self.assertEqual((run.exit, run.error, run.cleanup),
                         (1, (38, message(CAT, 38, METHOD, "srv:" + ROOT, fstab)), 1))
        cases = (
            (args(kvmpath="/export/exec/k vm"), {}, (38, message(CAT, 38, METHOD, "srv:/export/exec/k vm", fstab))),
            (args(hostname="c 1"), {}, (38, message(CAT, 38, METHOD, "c 1", ROOT + "/etc/hosts"))),
            (args(), {ROOT + "/dev": file("not a directory")},
             (71, message(CAT, 71, METHOD, "std pty0 pty1 pty2 win0 win1 win2", ROOT + "/dev"))),
        )
        for argv, extra, error in cases:
            with self.subTest(error=error[1]):
                run = tailor(*argv, files=tree(**extra))
                self.assertEqual((run.exit, run.error, run.cleanup), (1, error, 2), run.stderr)
                self.assertTrue(run.content(fstab).startswith(tab("srv:/export/root/c1 / nfs rw 0 0")))


if __name__ == "__main__":
    unittest.main()
