"""Methods run on other hosts over ssh, between test hosts on one network:
h1 is the caller; h2 and h3 serve; h4 refuses our key; h5 has no adm;
"gone" is named in /etc/hosts but not there."""
import base64
import json
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hosts"))
from harness import BUILD  # noqa: E402
from network import Network  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "modem"))
from saf_tables import PMTAB, PMTAB_PATH, SACTAB, TTYDEFS, services  # noqa: E402

ALL_BYTES = bytes(range(1, 256))
net = None


def setUpModule():
    global net
    net = Network(["h1", "h2", "h3", "h4", "h5"], sshd=True, refuse_login=["h4"], without_adm=["h5"],
                  classpath=[os.path.join(BUILD, "tests", "classes")], extra_hosts=[("192.0.2.99", "gone")],
                  private_dev=["h2"])


def tearDownModule():
    net.close()


def adm(*args, on="h1"):
    return net.run(on, ["adm", *args])


def rows(result):
    return [{a["name"]: a["value"] for a in row} for row in result.json["rows"]]


class RemoteRunTest(unittest.TestCase):
    def test_far_host_answers_with_its_own_names(self):
        for host in ["h2", "h3"]:
            with self.subTest(host):
                r = adm("run", "--json", "--host", host, "query_nodename")
                self.assertEqual(r.exit, 0, r.stderr)
                doc = r.json
                self.assertEqual(doc["host"], host)
                self.assertEqual(doc["rows"], [[{"name": "curr_nodename", "value": host},
                                                {"name": "perm_nodename", "value": host}]])

    def test_every_byte_arrives_unchanged(self):
        value = ALL_BYTES.decode("utf-8", "surrogateescape")
        r = adm("run", "--json", "--host", "h2", "--class", "fwtest", "echo_args", "v=" + value)
        self.assertEqual(r.exit, 0, r.stderr)
        row = r.json["rows"][0]
        self.assertEqual(row, [{"name": "name", "value": "v"}, {"name": "value", "value": value}])

    def test_method_runs_a_method_on_another_host(self):
        # adm_perf_method with a host: nested on h1 runs query_nodename on h3.
        r = adm("run", "--json", "--class", "fwtest", "nested", "at_method=query_nodename", "at_host=h3",
                "at_want=curr_nodename")
        self.assertEqual(r.exit, 0, r.stderr)
        rows = [{a["name"]: a["value"] for a in row} for row in r.json["rows"]]
        self.assertEqual(rows[0]["result"], "0")
        self.assertEqual(rows[1]["curr_nodename"], "h3")

    def test_hosts_that_cannot_be_run_on(self):
        # (host, what the transport's reason says): exit 2 and the reason.
        cases = [("h4", "Permission denied"), ("h5", "adm: command not found"), ("gone", "gone port 22"),
                 ("nowhere", "Could not resolve hostname")]
        for host, reason in cases:
            with self.subTest(host):
                r = adm("run", "--host", host, "query_nodename")
                self.assertEqual((r.exit, r.stdout), (2, ""))
                self.assertIn("adm: cannot reach host " + host + ": ", r.stderr)
                self.assertIn(reason, r.stderr)

    def test_agent_runs_no_path_from_the_request(self):
        def s(b):
            return len(b).to_bytes(4, "little") + b
        for method in [b"../../bin/sh", b"/bin/sh", b"sh"]:
            with self.subTest(method=method):
                req = b"ADMq" + b"Q" + s(b"") + s(method) + b"Z"
                r = net.run("h1", ["ssh", "-o", "BatchMode=yes", "h2", "adm", "agent"],
                            input=req.decode("utf-8", "surrogateescape"))
                self.assertEqual(r.exit, 0, r.stderr)
                reply = r.stdout.encode("utf-8", "surrogateescape")
                self.assertTrue(reply.startswith(b"ADMrP"))
                self.assertRegex(reply, rb"invalid method name|no such method")

    def test_three_hosts_at_once(self):
        r = adm("run", "--json", "--hosts", "h2,h3,h1", "query_nodename")
        self.assertEqual(r.exit, 0, r.stderr)
        docs = [json.loads(line) for line in r.stdout.splitlines()]
        self.assertEqual([(d["host"], d["rows"][0][0]["value"]) for d in docs],
                         [("h2", "h2"), ("h3", "h3"), ("h1", "h1")])
        # one host that cannot be reached: the others still answer, exit 2
        r = adm("run", "--hosts", "h2,h4,h3", "query_nodename")
        self.assertEqual(r.exit, 2)
        self.assertIn("[h2]\ncurr_nodename=h2\n", r.stdout)
        self.assertIn("[h3]\ncurr_nodename=h3\n", r.stdout)
        self.assertIn("adm: h4: cannot reach host h4", r.stderr)


class NameServiceHostTest(unittest.TestCase):
    """Methods that run methods: describe_client's lookups on the
    name-service host, pick_route_interface's on the host it runs on."""

    def test_describe_client_asks_the_name_service_host(self):
        # Only h3 knows the client; h1 asks h3.
        net.write("h3", {
            "/etc/hosts": {"content": "127.0.0.1 localhost\n192.0.2.13 h3\n10.1.0.5 cli5 # lab bench\n"},
            "/etc/ethers": {"content": "8:0:20:1:2:3 cli5\n"},
            "/etc/timezone": {"content": "US/Pacific cli5\n"},
            "/etc/bootparams": {"content": "cli5 root=h3:/export/root/cli5 swap=h3:/export/swap/cli5\n"},
        })
        r = adm("run", "--json", "describe_client", "hostname=cli5", "nameservice=ufs", "db_hostname=h3")
        self.assertEqual((r.exit, r.json["error"]), (0, None), r.stderr)
        row = rows(r)[0]
        self.assertEqual((row["ip_addr"], row["ether_addr"], row["timezone"], row["clienttype"], row["rootpath"]),
                         ("10.1.0.5", "8:0:20:1:2:3", "US/Pacific", "DISKLESS", "/export/root/cli5"))
        # Asked of itself, h1 knows nothing of the client.
        r = adm("run", "--json", "describe_client", "hostname=cli5", "nameservice=ufs")
        self.assertEqual(r.exit, 1)
        self.assertEqual(r.json["error"]["code"], 5)

    def test_pick_route_interface_on_another_host(self):
        # Run on h2, its sub-methods list h2's own interfaces and table.
        r = adm("run", "--json", "--host", "h2", "pick_route_interface", "ip_addr=192.0.2.200")
        self.assertEqual(r.exit, 0, r.stderr)
        self.assertEqual(rows(r), [{"hostname": "h2", "net_if": "eth0", "ip_addr": "192.0.2.12"}])


class PortdeskHostTest(unittest.TestCase):
    """portdesk on h1, switched to h2 with its Host dialog, changes h2's
    port services over ssh."""

    def setUp(self):
        # Three ports on h2's own /dev, one with a service.
        net.run("h2", ["mkdir", "-p", "/dev/term"])
        for minor, port in enumerate("abc"):
            net.run("h2", ["mknod", "-m", "600", "/dev/term/" + port, "c", "240", str(minor)])
        net.write("h2", {"/etc/ttydefs": {"content": TTYDEFS}, "/etc/saf/_sactab": {"content": SACTAB},
                         PMTAB_PATH: {"content": PMTAB}})

    def test_modify_and_delete_on_the_far_host(self):
        r = net.run("h1", [os.path.join(HERE, "..", "portdesk", "in_xhost.sh"), "python3",
                           os.path.join(HERE, "portdesk_inhost.py"), BUILD])
        self.assertEqual(r.exit, 0, r.stderr)
        report = json.loads(r.stdout)
        artifacts = os.path.join(BUILD, "tests", "remote", "artifacts")
        os.makedirs(artifacts, exist_ok=True)
        for name, data in report["shots"].items():
            with open(os.path.join(artifacts, name + ".png"), "wb") as f:
                f.write(base64.b64decode(data))
        steps = report["steps"]
        self.assertTrue(steps["host_closed"])
        self.assertTrue(steps["modify_closed"])
        after = services(steps["after_modify"])
        self.assertEqual(set(after), {"ttya", "b"})
        fields, comment = after["b"]
        self.assertEqual((fields[6], comment), ("/dev/term/b", "Modem - Bidirectional"))
        self.assertTrue(steps["warning_closed"])
        self.assertEqual(set(services(steps["after_delete"])), {"b"})
        self.assertEqual(set(services(net.run("h2", ["cat", PMTAB_PATH]).stdout)), {"b"})
        self.assertEqual(report["exit"], 0, report["stderr"])


if __name__ == "__main__":
    unittest.main()
