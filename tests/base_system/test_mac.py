"""query_if_mac against the built-in provider on real veth interfaces, and
against scripted drivers listening at the device path."""
import errno
import json
import os
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import ADM, BUILD, TESTHOST, TOP, adm_in_host, message  # noqa: E402

CAT = "base_system_msgs"
M = "query_if_mac"
DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dlpi_driver.py")
VETHS = ("le0=192.0.2.10/24", "le1=198.51.100.7/25")

# Primitives and the requests the method must send, field by field.
INFO_REQ, BIND_REQ, INFO_ACK, BIND_ACK, ERROR_ACK, OK_ACK, ATTACH_REQ = 0, 1, 3, 4, 5, 6, 11
PHYS_REQ, PHYS_ACK = 49, 50
SAP = struct.unpack("=H", struct.pack("!H", 0x8035))[0]  # the SAP in network byte order


def info_ack(version=2, sap_length=-2, mode=2, length=76):
    ack = struct.pack("=7Ii11I", INFO_ACK, 1500, 1, 8, 4, 0, 4, sap_length, mode, 0, 0, 0, 0, 0x501, 0,
                      version, 6, 76, 0)
    return (ack + b"\xff" * 6)[:length] if length <= 76 else ack + b"\0" * (length - 76)


def ok_ack(prim=ATTACH_REQ):
    return struct.pack("=II", OK_ACK, prim)


def error_ack(prim):
    return struct.pack("=IIII", ERROR_ACK, prim, 8, 0)


def bind_ack(sap=SAP):
    return struct.pack("=6I", BIND_ACK, sap, 8, 24, 0, 0) + bytes(8)


def phys_ack(addr=bytes.fromhex("080020010203"), length=None, offset=12):
    return struct.pack("=3I", PHYS_ACK, len(addr) if length is None else length, offset) + addr


GOOD = [info_ack(), ok_ack(), bind_ack(), phys_ack()]


def with_driver(net_if, replies, listen=True):
    """Runs query_if_mac for NET_IF in a test host whose /dev/le is a scripted driver."""
    req = {"device": "/dev/le", "listen": listen,
           "replies": [r if isinstance(r, str) else r.hex() for r in replies],
           "argv": [ADM, "run", "--json", M, "net_if=" + net_if]}
    opts = ["--private-dev"] + ([] if os.path.realpath(BUILD).startswith(TOP + os.sep) else ["--bind", BUILD])
    proc = subprocess.run([TESTHOST] + opts + ["--", "python3", DRIVER, json.dumps(req)], capture_output=True, cwd="/")
    if proc.returncode != 0:
        raise RuntimeError("test host failed: " + proc.stderr.decode(errors="replace"))
    report = json.loads(proc.stdout)
    result = json.loads(report["stdout"])
    error = result["error"] and (result["error"]["code"], result["error"]["message"])
    return result, error, [bytes.fromhex(r) for r in report["requests"]]


class BuiltinProviderTest(unittest.TestCase):
    def test_address_the_kernel_shows(self):
        for net_if, kernel_if in (("le0", "le0"), ("le1", "le1"), ("le", "le0")):
            with self.subTest(net_if=net_if):
                run = adm_in_host(M, "net_if=" + net_if, veths=VETHS,
                                  after=[["cat", "/sys/class/net/%s/address" % kernel_if]])
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                kernel = ":".join("%x" % int(b, 16) for b in run.after[0].strip().split(":"))
                self.assertEqual(run.rows, [[("ether_addr", kernel)]])

    def test_refused(self):
        cases = (
            ("le7", 17),   # no interface le7
            ("lo", 17),    # PPA 0 of driver "lo" would be "lo0"
            ("", 17),
            ("le" + "9" * 20, 17),
            ("x" * 2000 + "0", 3),
        )
        for net_if, code in cases:
            with self.subTest(net_if=net_if[:20]):
                run = adm_in_host(M, "net_if=" + net_if, veths=VETHS)
                expected = message(CAT, 3, M, "open", os.strerror(errno.ENAMETOOLONG)) if code == 3 else \
                    message(CAT, code, M, net_if)
                self.assertEqual((run.exit, run.error, run.cleanup, run.rows), (1, (code, expected), 1, []))

    def test_missing_argument(self):
        run = adm_in_host(M)
        self.assertEqual((run.exit, run.error, run.cleanup), (1, (1, message(CAT, 1, M, "net_if")), 1))


class ScriptedDriverTest(unittest.TestCase):
    def test_exchange(self):
        result, error, requests = with_driver("le12", GOOD)
        self.assertEqual((result["exit"], error), (0, None))
        self.assertEqual(result["rows"], [[{"name": "ether_addr", "value": "8:0:20:1:2:3"}]])
        self.assertEqual(requests, [struct.pack("=I", INFO_REQ), struct.pack("=II", ATTACH_REQ, 12),
                                    struct.pack("=IIIHHI", BIND_REQ, SAP, 0, 2, 0, 0),
                                    struct.pack("=II", PHYS_REQ, 2)])

    def test_replies_that_are_not_accepted(self):
        good = GOOD
        cases = (
            ([info_ack(version=1)], 16),
            ([info_ack(sap_length=-1)], 16),
            ([info_ack(mode=1)], 16),
            ([info_ack(length=72)], 16),
            ([b"\0\0"], 16),
            ([ok_ack()], 16),
            (good[:1] + [error_ack(ATTACH_REQ)], 17),
            (good[:1] + [bind_ack()], 17),
            (good[:1] + ["hangup"], 17),
            (good[:2] + [error_ack(BIND_REQ)], 18),
            (good[:2] + [bind_ack(sap=0x8035)], 18),
            (good[:2] + [bind_ack()[:20]], 18),
            (good[:3] + [error_ack(PHYS_REQ)], 14),
            (good[:3] + [phys_ack(bytes(8))], 14),
            (good[:3] + [phys_ack(length=6, offset=2040)], 14),
            (good[:3] + [phys_ack(length=6, offset=0xfffffffe)], 14),
            (good[:3] + [phys_ack()[:10]], 14),
        )
        for replies, code in cases:
            with self.subTest(replies=[r if isinstance(r, str) else r.hex() for r in replies]):
                result, error, _ = with_driver("le0", replies)
                self.assertEqual((result["exit"], error, result["cleanup"], result["rows"]),
                                 (1, (code, message(CAT, code, M, "le0")), 1, []))

    def test_nobody_listening(self):
        result, error, _ = with_driver("le0", [], listen=False)
        self.assertEqual((result["exit"], error), (1, (3, message(CAT, 3, M, "open", os.strerror(errno.ECONNREFUSED)))))

    def test_driver_that_never_answers_the_bind(self):
        result, error, requests = with_driver("le0", GOOD[:2] + ["silent"])
        self.assertEqual((result["exit"], error, result["cleanup"]), (1, (19, message(CAT, 19, M, "BIND", "le0")), 1))
        self.assertEqual(len(requests), 3)


if __name__ == "__main__":
    unittest.main()
