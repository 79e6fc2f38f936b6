"""The interface query methods, run on test hosts with real veth interfaces."""
import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, message  # noqa: E402

CAT = "base_system_msgs"
VETHS = ("le0=192.0.2.10/24", "le1=198.51.100.7/25")


class EnumInterfacesTest(unittest.TestCase):
    def test_interfaces_with_an_address(self):
        # le0-p and le1-p have no IPv4 address and are not listed; le1 has two
        # addresses and is listed once; a labelled address is a name of its own.
        run = adm_in_host("enum_interfaces", veths=VETHS, setup=[
            ["ip", "addr", "add", "198.51.100.9/25", "dev", "le1"],
            ["ip", "addr", "add", "203.0.113.5/24", "dev", "le0", "label", "le0:1"]])
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(run.rows, [[("net_if", "lo")], [("net_if", "le0")], [("net_if", "le0:1")],
                                    [("net_if", "le1")]])

    def test_loopback_only(self):
        run = adm_in_host("enum_interfaces")
        self.assertEqual((run.exit, run.rows), (0, [[("net_if", "lo")]]))

    def test_down_interface_is_still_listed(self):
        run = adm_in_host("enum_interfaces", veths=VETHS, setup=[["ip", "link", "set", "le1", "down"]])
        self.assertEqual([r[0][1] for r in run.rows], ["lo", "le0", "le1"])


class QueryAddressAndNetmaskTest(unittest.TestCase):
    def test_each_interface(self):
        cases = (("lo", "127.0.0.1", "255.0.0.0"), ("le0", "192.0.2.10", "255.255.255.0"),
                 ("le1", "198.51.100.7", "255.255.255.128"))
        for net_if, addr, mask in cases:
            with self.subTest(net_if=net_if):
                run = adm_in_host("query_if_address", "net_if=" + net_if, veths=VETHS)
                self.assertEqual((run.exit, run.rows), (0, [[("net_if", net_if), ("ip_addr", addr)]]), run.stderr)
                run = adm_in_host("query_if_netmask", "net_if=" + net_if, veths=VETHS)
                self.assertEqual((run.exit, run.rows), (0, [[("net_if", net_if), ("netmask", mask)]]), run.stderr)

    def test_failures(self):
        # A name longer than an interface name can be is never cut to fit: its
        # first 15 bytes name an interface with an address here.
        long_name = "le" + "x" * 13 + "y"
        setup = [["ip", "link", "add", long_name[:15], "type", "veth", "peer", "name", "p15"],
                 ["ip", "addr", "add", "10.1.1.1/8", "dev", long_name[:15]]]
        cases = (
            ((), (1, "net_if")),
            (("net_if",), (1, "net_if")),
            (("net_if=nosuch0",), (3, errno.ENODEV)),
            (("net_if=le0-p",), (3, errno.EADDRNOTAVAIL)),
            (("net_if=" + long_name,), (3, errno.ENODEV)),
            (("net_if=le0; rm -rf /",), (3, errno.ENODEV)),
        )
        for method in ("query_if_address", "query_if_netmask"):
            for args, (code, detail) in cases:
                with self.subTest(method=method, args=args):
                    run = adm_in_host(method, *args, veths=VETHS, setup=setup)
                    expected = message(CAT, 1, method, detail) if code == 1 else \
                        message(CAT, 3, method, "ioctl", os.strerror(detail))
                    self.assertEqual((run.exit, run.error, run.cleanup, run.rows), (1, (code, expected), 1, []))


if __name__ == "__main__":
    unittest.main()
