"""describe_client and the database lookups it runs, on test hosts."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402

CAT = "system_msgs"

HOSTS = ("127.0.0.1 localhost\n"
         "10.1.0.5\tcli5 cli5.lab   # bench two\n"
         "10.1.0.6 inst6\n"
         "10.1.0.7 coc7\n"
         "10.1.0.8 bare8\n")
ETHERS = "8:0:20:1:2:3 cli5\n0:c:29:aa:bb:cc inst6\n"
TIMEZONES = "Etc/UTC\nUS/Pacific cli5\nEurope/Berlin lab.example\n"
BOOTPARAMS = ("# clients of this server\n"
              "cli5 root=srv:/export/root/cli5 swap=srv:/export/swap/cli5 \\\n"
              "     dump=srv:/export/dump/cli5 swapsize=24\n"
              "inst6 root=srv:/cdrom/s0/export/exec/kvm/i386.i86pc boottype=:in\n"
              "coc7 root=srv:/export/root/coc7 swap=srv:/export/swap/coc7 boottype=:co\n"
              "bare8 root=srv:Unknown\n"
              "bad9 root=srv:/export/root/bad9 junk\n")
TABLES = {"/etc/hosts": file(HOSTS), "/etc/ethers": file(ETHERS), "/etc/timezone": file(TIMEZONES),
          "/etc/bootparams": file(BOOTPARAMS)}

OUTPUTS = ["hostname", "ip_addr", "comment", "ether_addr", "timezone", "instruction_set",
           "implementation_arch", "os_name", "os_version", "run_hostname", "run_hierarchy",
           "install_hostname", "install_hierarchy", "clienttype", "rootpath", "swappath", "swapsize",
           "dumppath", "dumpsize"]


def describe(*args, files=TABLES, **opts):
    return adm_in_host("describe_client", *args, files=files, hostname="srv", **opts)


class DatabaseTest(unittest.TestCase):
    def test_lookups_in_local_tables(self):
        cases = [
            ("get_hosts_entry", ["hostname=CLI5.lab"],
             [("hostname", "cli5"), ("ip_addr", "10.1.0.5"), ("comment", "bench two")]),
            ("get_hosts_entry", ["nameservice=ufs", "ip_addr=10.1.0.6"],
             [("hostname", "inst6"), ("ip_addr", "10.1.0.6"), ("comment", "")]),
            ("get_hosts_entry", ["ip_addr=10.1.0.99"], [("searchresult", "notfound")]),
            ("get_ethers_entry", ["hostname=inst6"], [("ether_addr", "0:c:29:aa:bb:cc")]),
            # The last hostname given wins: callers add the official name.
            ("get_ethers_entry", ["hostname=cli5.lab", "hostname=cli5"], [("ether_addr", "8:0:20:1:2:3")]),
            ("get_ethers_entry", ["hostname=coc7"], [("searchresult", "notfound")]),
            ("get_timezone_entry", ["hostname=cli5", "domain=lab.example"], [("timezone", "US/Pacific")]),
            ("get_timezone_entry", ["hostname=inst6", "domain=lab.example"], [("timezone", "Europe/Berlin")]),
            ("get_timezone_entry", ["hostname=inst6"], [("searchresult", "notfound")]),
            ("get_bootparams_entry", ["hostname=cli5"],
             [("filesystems", "root=srv:/export/root/cli5 swap=srv:/export/swap/cli5 "
                              "dump=srv:/export/dump/cli5 swapsize=24")]),
            ("get_bootparams_entry", ["hostname=clients"], [("searchresult", "notfound")]),
        ]
        for method, args, row in cases:
            with self.subTest(method=method, args=args):
                run = adm_in_host(method, *args, files=TABLES)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.rows, [row])

    def test_missing_tables_and_arguments(self):
        run = adm_in_host("get_ethers_entry", "hostname=cli5", files={"/etc/ethers": None})
        self.assertEqual((run.exit, run.rows), (0, [[("searchresult", "notfound")]]))
        run = adm_in_host("get_hosts_entry", "hostname=", files=TABLES)
        self.assertEqual((run.exit, run.error[0], run.cleanup), (1, 1, 1))
        run = adm_in_host("get_timezone_entry", "nameservice=nis", "hostname=cli5", files=TABLES)
        self.assertEqual((run.exit, run.error[0]), (1, 4))

    def test_resolver_for_other_name_services(self):
        # The system's resolver reads the switch file, here set to files.
        files = dict(TABLES)
        files["/etc/nsswitch.conf"] = file("hosts: files\nethers: files\n")
        run = adm_in_host("get_hosts_entry", "nameservice=nis", "hostname=cli5.lab", files=files)
        self.assertEqual(run.rows, [[("hostname", "cli5"), ("ip_addr", "10.1.0.5"), ("comment", "")]])
        run = adm_in_host("get_ethers_entry", "nameservice=nis", "hostname=cli5", files=files)
        self.assertEqual(run.rows, [[("ether_addr", "8:0:20:1:2:3")]])


class DescribeClientTest(unittest.TestCase):
    def row(self, run):
        self.assertEqual([n for n, _ in run.rows[0]], OUTPUTS)
        return dict(run.rows[0])

    def test_client_kinds(self):
        cases = [
            ("cli5.lab", dict(hostname="cli5", ip_addr="10.1.0.5", comment="bench two",
                              ether_addr="8:0:20:1:2:3", timezone="US/Pacific", clienttype="DISKLESS",
                              run_hostname="srv", rootpath="/export/root/cli5",
                              swappath="/export/swap/cli5", dumppath="/export/dump/cli5", swapsize="24",
                              install_hostname="")),
            # An install server's boot image as root: an install client.
            ("inst6", dict(clienttype="DISKFULL", install_hostname="srv", run_hostname="", rootpath="")),
            # The type code wins over the diskless look of the root path.
            ("coc7", dict(clienttype="COC", run_hostname="srv", rootpath="/export/root/coc7")),
            ("bare8", dict(clienttype="DISKFULL", run_hostname="", rootpath="", swappath="")),
        ]
        for client, expected in cases:
            with self.subTest(client=client):
                run = describe("hostname=" + client)
                self.assertEqual(run.exit, 0, run.stderr)
                row = self.row(run)
                for name, value in expected.items():
                    self.assertEqual(row[name], value, name)
                for name in ("instruction_set", "os_name", "run_hierarchy", "dumpsize"):
                    self.assertEqual(row[name], "")

    def test_missing_entries_are_warnings(self):
        # No ethers entry: the row is reported with the warning set.
        run = describe("hostname=coc7")
        self.assertEqual(run.exit, 0)
        self.assertEqual(run.error, (5, message(CAT, 5, "describe_client", "coc7")))
        # Boot parameters that cannot be parsed.
        hosts = HOSTS + "10.1.0.9 bad9\n"
        files = dict(TABLES, **{"/etc/hosts": file(hosts), "/etc/ethers": file(ETHERS + "1:2:3:4:5:6 bad9\n")})
        run = describe("hostname=bad9", files=files)
        self.assertEqual(run.exit, 0)
        self.assertEqual(run.error, (47, message(CAT, 47, "describe_client", "bad9")))
        self.assertEqual(self.row(run)["clienttype"], "DISKFULL")

    def test_lookup_failure_goes_on(self):
        # A lookup that fails is reported, and the method still answers.
        files = dict(TABLES, **{"/etc/timezone": {"dir": True}})
        run = describe("hostname=cli5", files=files)
        self.assertEqual(run.exit, 0)
        self.assertEqual(run.error[0], 21)
        self.assertTrue(run.error[1].startswith("describe_client: "), run.error)
        self.assertEqual(self.row(run)["clienttype"], "DISKLESS")

    def test_errors_that_end_the_method(self):
        for args, code, msg_args in ((["hostname=ghost"], 5, ("describe_client", "ghost")),
                                     ([], 1, ("describe_client", "hostname")),
                                     (["hostname="], 10, ("describe_client", '""', "hostname"))):
            with self.subTest(args=args):
                run = describe(*args)
                self.assertEqual((run.exit, run.rows, run.cleanup), (1, [], 1))
                self.assertEqual(run.error, (code, message(CAT, code, *msg_args)))

    def test_name_service_host_that_is_this_host_runs_here(self):
        run = describe("hostname=cli5", "db_hostname=srv")
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(self.row(run)["ip_addr"], "10.1.0.5")
        # Another host is reached through the remote shell, which fails here.
        run = describe("hostname=cli5", "db_hostname=nshost", env={"ADM_RSH": "/bin/false"})
        self.assertEqual(run.exit, 0)
        self.assertEqual(run.error[0], 56)
        self.assertIn("nshost", run.error[1])


if __name__ == "__main__":
    unittest.main()
