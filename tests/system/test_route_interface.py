"""pick_route_interface on a test host with three veth interfaces."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402

CAT = "system_msgs"
METHOD = "rtr.pick_route_interface"
VETHS = ("a0=10.1.0.1/24", "b0=10.2.0.1/16", "c0=10.3.0.1/24")
HOSTS = "127.0.0.1 localhost\n10.1.0.1 rtr-a\n10.2.0.1 rtr-b rtr-b.lab\n"


def pick(*args, hosts=HOSTS):
    return adm_in_host("pick_route_interface", *args, hostname="rtr", veths=VETHS,
                       files={"/etc/hosts": file(hosts)})


class PickRouteInterfaceTest(unittest.TestCase):
    def test_interface_on_the_subnet(self):
        for target, expected in (("10.2.200.9", ("rtr-b", "b0", "10.2.0.1")),
                                 ("10.1.0.77", ("rtr-a", "a0", "10.1.0.1"))):
            with self.subTest(target=target):
                run = pick("ip_addr=" + target, "hostname=peer")
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.rows, [list(zip(("hostname", "net_if", "ip_addr"), expected))])

    def test_no_interface_on_the_subnet(self):
        # The loopback interface is passed over: the first address named is
        # that of the first real interface.
        run = pick("ip_addr=192.168.4.4", "hostname=far")
        self.assertEqual((run.exit, run.rows, run.cleanup), (1, [], 1))
        self.assertEqual(run.error, (60, message(CAT, 60, METHOD, "rtr", "10.1.0.1", "far", "192.168.4.4")))
        run = pick("ip_addr=192.168.4.4")
        self.assertEqual(run.error, (60, message(CAT, 60, METHOD, "rtr", "10.1.0.1", "", "192.168.4.4")))

    def test_address_without_host_entry(self):
        run = pick("ip_addr=10.3.0.9")
        self.assertEqual((run.exit, run.cleanup), (1, 1))
        self.assertEqual(run.error, (5, message(CAT, 5, METHOD, "10.3.0.1")))
        # With no host entries at all, the first interface on the subnet
        # ends the method.
        run = pick("ip_addr=10.1.0.9", hosts="127.0.0.1 localhost\n")
        self.assertEqual(run.error, (5, message(CAT, 5, METHOD, "10.1.0.1")))

    def test_arguments(self):
        for args, code, msg_args in (([], 1, ("ip_addr",)), (["ip_addr="], 10, ('""', "ip_addr"))):
            run = pick(*args)
            self.assertEqual((run.exit, run.cleanup), (1, 1))
            self.assertEqual(run.error, (code, message(CAT, code, METHOD, *msg_args)))


if __name__ == "__main__":
    unittest.main()
