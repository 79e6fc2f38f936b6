"""The interface configuration methods, run on test hosts with real veth interfaces."""
import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402

CAT = "base_system_msgs"
VETHS = ("le0=192.0.2.10/24",)
# The host database of the test host: files only, so a lookup that should
# not happen shows up as a name or an address nobody could have found.
HOSTS = {"/etc/hosts": file("127.0.0.1 localhost\n192.0.2.20 alpha.example alpha\n198.51.100.50 beta\n"),
         "/etc/nsswitch.conf": file("hosts: files\n")}
BOOT_FILE = "/etc/hostname.le0"


def addresses(text):
    """The IPv4 addresses with prefix in `ip -o -4 addr show` output."""
    return [line.split()[3] for line in text.splitlines()]


class AssignIfAddressTest(unittest.TestCase):
    def run_method(self, *args, readonly=()):
        files = dict(HOSTS)
        files[BOOT_FILE] = file("old-name\n")
        run = adm_in_host("assign_if_address", *args, files=files, readonly=readonly, read=[BOOT_FILE],
                          veths=VETHS, after=[["ip", "-o", "-4", "addr", "show", "dev", "le0"]])
        return run, addresses(run.after[0]), run.content(BOOT_FILE)

    def test_takeeffect_and_lookups(self):
        unchanged = ["192.0.2.10/24"]
        cases = (
            # takeeffect, arguments, running addresses, boot file
            ("nowonly", ("hostname=alpha",), ["192.0.2.20/24"], "old-name\n"),
            ("nowonly", ("ip_addr=192.0.2.30",), ["192.0.2.30/24"], "old-name\n"),
            ("bootonly", ("ip_addr=198.51.100.50",), unchanged, "beta\n"),
            ("bootonly", ("hostname=not-in-hosts",), unchanged, "not-in-hosts\n"),
            ("nowandboot", ("ip_addr=192.0.2.20",), ["192.0.2.20/24"], "alpha.example\n"),
            ("nowandboot", ("hostname=alpha",), ["192.0.2.20/24"], "alpha\n"),
            # Both given: used as they are, neither looked up nor compared.
            ("nowandboot", ("hostname=ghost", "ip_addr=192.0.2.99"), ["192.0.2.99/24"], "ghost\n"),
            ("nowandboot", ("hostname=beta", "ip_addr=192.0.2.20"), ["192.0.2.20/24"], "beta\n"),
        )
        for word, args, running, boot in cases:
            with self.subTest(takeeffect=word, args=args):
                run, now, content = self.run_method("net_if=le0", "takeeffect=" + word, *args)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual((now, content), (running, boot))

    def test_refused(self):
        m = "assign_if_address"
        cases = (
            (("takeeffect=nowonly", "ip_addr=192.0.2.30"), 1, (m, "net_if")),
            (("net_if=le0", "ip_addr=192.0.2.30"), 1, (m, "takeeffect")),
            (("net_if=le0", "takeeffect=NowOnly", "ip_addr=192.0.2.30"), 10, (m, "NowOnly", "takeeffect")),
            (("net_if=le0", "takeeffect=nowandboot"), 2, (m, "ip_addr, hostname")),
            (("net_if=le0", "takeeffect=nowandboot", "hostname=", "ip_addr="), 2, (m, "ip_addr, hostname")),
            (("net_if=le0", "takeeffect=nowonly", "hostname=ghost"), 5, (m, "ghost")),
            (("net_if=le0", "takeeffect=nowandboot", "hostname=ghost"), 5, (m, "ghost")),
            (("net_if=le0", "takeeffect=bootonly", "ip_addr=192.0.2.99"), 4, (m, "192.0.2.99")),
            (("net_if=le0", "takeeffect=nowonly", "ip_addr=192.0.2.300"), 10, (m, "192.0.2.300", "ip_addr")),
            (("net_if=le0", "takeeffect=nowonly", "ip_addr=alpha"), 10, (m, "alpha", "ip_addr")),
            # The interface name and the host name end up in a path and a file.
            (("net_if=../passwd", "takeeffect=bootonly", "hostname=x"), 10, (m, "../passwd", "net_if")),
            (("net_if=le0", "takeeffect=bootonly", "hostname=two\nlines"), 10, (m, "two\nlines", "hostname")),
            (("net_if=nosuch0", "takeeffect=nowonly", "ip_addr=192.0.2.30"), 3,
             (m, "set_if_addr", os.strerror(errno.ENODEV))),
        )
        for args, code, margs in cases:
            with self.subTest(args=args):
                run, now, content = self.run_method(*args)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, (code, message(CAT, code, *margs)), 1))
                self.assertEqual((now, content), (["192.0.2.10/24"], "old-name\n"))

    def test_boot_file_that_cannot_be_written(self):
        for word, cleanup, running in (("nowandboot", 2, ["192.0.2.30/24"]), ("bootonly", 1, ["192.0.2.10/24"])):
            with self.subTest(takeeffect=word):
                run, now, content = self.run_method("net_if=le0", "takeeffect=" + word, "hostname=new",
                                                    "ip_addr=192.0.2.30", readonly=["/etc"])
                self.assertEqual(run.error, (3, message(CAT, 3, "assign_if_address", "replace_db",
                                                        os.strerror(errno.EROFS))))
                self.assertEqual((run.exit, run.cleanup, now, content), (1, cleanup, running, "old-name\n"))


class AssignIfNetmaskTest(unittest.TestCase):
    def run_method(self, *args):
        run = adm_in_host("assign_if_netmask", *args, veths=VETHS,
                          after=[["ip", "-o", "-4", "addr", "show", "dev", "le0"]])
        return run, addresses(run.after[0])

    def test_masks(self):
        for mask, prefix in (("255.255.0.0", 16), ("255.255.255.252", 30), ("255.255.255.255", 32)):
            with self.subTest(mask=mask):
                run, now = self.run_method("net_if=le0", "netmask=" + mask)
                self.assertEqual((run.exit, run.error, now), (0, None, ["192.0.2.10/%d" % prefix]), run.stderr)

    def test_refused(self):
        m = "assign_if_netmask"
        cases = [(("net_if=le0", "netmask=" + t), 13, (m, t))
                 for t in ("255.0.255.0", "0.255.255.255", "255.255.255", "255.255.255.0.0", "0xffffff00",
                           "255.255.255.256", "", "255.255.255.0; reboot", "mask")]
        cases += [
            (("netmask=255.255.0.0",), 1, (m, "net_if")),
            (("net_if=le0",), 1, (m, "netmask")),
            (("net_if=nosuch0", "netmask=255.255.0.0"), 3, (m, "ioctl", os.strerror(errno.ENODEV))),
            (("net_if=le0-p", "netmask=255.255.0.0"), 3, (m, "ioctl", os.strerror(errno.EADDRNOTAVAIL))),
        ]
        for args, code, margs in cases:
            with self.subTest(args=args):
                run, now = self.run_method(*args)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, (code, message(CAT, code, *margs)), 1))
                self.assertEqual(now, ["192.0.2.10/24"])


IFF_UP, IFF_NOTRAILERS, IFF_NOARP = 0x1, 0x20, 0x80


class AssignIfFlagsTest(unittest.TestCase):
    def run_method(self, *args, setup=()):
        run = adm_in_host("assign_if_flags", *args, veths=VETHS, setup=setup,
                          after=[["cat", "/sys/class/net/le0/flags"]])
        return run, int(run.after[0], 16) & (IFF_UP | IFF_NOTRAILERS | IFF_NOARP)

    def test_flags(self):
        down = [["ip", "link", "set", "le0", "down", "arp", "off"]]
        cases = (
            # arguments, set-up, flags afterwards
            (("status=down",), (), 0),
            (("status=down", "arp=no"), (), IFF_NOARP),
            (("status=up",), down, IFF_UP | IFF_NOARP),
            (("arp=yes",), down, 0),
            (("status=up", "arp=yes", "trailers=no"), down, IFF_UP | IFF_NOTRAILERS),
            (("trailers=no", "private=no"), (), IFF_UP | IFF_NOTRAILERS),
            (("private=no",), (), IFF_UP),
        )
        for args, setup, flags in cases:
            with self.subTest(args=args):
                run, now = self.run_method("net_if=le0", *args, setup=setup)
                self.assertEqual((run.exit, run.error, now), (0, None, flags), run.stderr)

    def test_refused(self):
        m = "assign_if_flags"
        cases = (
            (("status=down",), 1, (m, "net_if")),
            (("net_if=le0",), 2, (m, "status, trailers, arp, private")),
            (("net_if=le0", "status=UP"), 10, (m, "UP", "status")),
            (("net_if=le0", "status="), 10, (m, "", "status")),
            (("net_if=le0", "status"), 10, (m, "", "status")),
            (("net_if=le0", "status=down", "arp=off"), 10, (m, "off", "arp")),
            (("net_if=le0", "trailers=up"), 10, (m, "up", "trailers")),
            # Linux has no private flag: asking for one changes nothing else.
            (("net_if=le0", "status=down", "private=yes"), 3, (m, "ioctl", os.strerror(errno.EOPNOTSUPP))),
            (("net_if=nosuch0", "status=down"), 3, (m, "ioctl", os.strerror(errno.ENODEV))),
        )
        for args, code, margs in cases:
            with self.subTest(args=args):
                run, now = self.run_method(*args)
                self.assertEqual((run.exit, run.error, run.cleanup), (1, (code, message(CAT, code, *margs)), 1))
                self.assertEqual(now, IFF_UP)


class WithoutTheRightTest(unittest.TestCase):
    def test_kernel_refusal_changes_nothing(self):
        cases = (("assign_if_address", ("takeeffect=nowandboot", "hostname=new", "ip_addr=192.0.2.30"), "set_if_addr"),
                 ("assign_if_netmask", ("netmask=255.255.0.0",), "ioctl"),
                 ("assign_if_flags", ("status=down",), "ioctl"))
        for method, args, step in cases:
            with self.subTest(method=method):
                run = adm_in_host(method, "net_if=le0", *args, veths=VETHS, drop_caps=["net_admin"], read=[BOOT_FILE],
                                  after=[["ip", "-o", "-4", "addr", "show", "dev", "le0"],
                                         ["cat", "/sys/class/net/le0/flags"]])
                self.assertEqual((run.exit, run.error, run.cleanup),
                                 (1, (3, message(CAT, 3, method, step, os.strerror(errno.EPERM))), 1))
                self.assertEqual(addresses(run.after[0]), ["192.0.2.10/24"])
                self.assertEqual(int(run.after[1], 16) & IFF_UP, IFF_UP)
                self.assertIsNone(run.content(BOOT_FILE))


if __name__ == "__main__":
    unittest.main()
