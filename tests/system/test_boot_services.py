"""probe_server_state with the real RARP, boot-parameter, inetd and TFTP daemons."""
import concurrent.futures
import errno
import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hosts"))
from harness import ADM, BUILD, TESTHOST, TOP, adm_in_host, message  # noqa: E402

CAT = "system_msgs"
METHOD = "bootsrv.probe_server_state"
TFTP_LINE = "tftp dgram udp wait root /usr/sbin/in.tftpd in.tftpd -s /tftpboot\n"
INETD_CONF = "# services\n#<off># " + TFTP_LINE
DEBIAN_CONF, NAMED_CONF = "/etc/inetd.conf", "/etc/inet/inetd.conf"


def boot_host(args, files=None, setup=()):
    """Runs probe_server_state ARGS on a test host with interface v0."""
    argv = [ADM, "run", "--json", "probe_server_state"] + list(args)
    req = {"files": files or {}, "setup": [list(c) for c in setup], "argv": argv,
           "read": [DEBIAN_CONF, NAMED_CONF, "/tftpboot/xx", "/tftpboot"]}
    opts = ["--hostname", "bootsrv", "--veth", "v0=10.5.0.1/24"]
    if not os.path.realpath(BUILD).startswith(os.path.realpath(TOP) + os.sep):
        opts += ["--bind", BUILD]
    proc = subprocess.run([TESTHOST] + opts + ["--", "python3", os.path.join(HERE, "boot_host.py"), json.dumps(req)],
                          capture_output=True, cwd="/", text=True)
    if proc.returncode != 0:
        raise RuntimeError("test host failed: " + proc.stderr)
    report = json.loads(proc.stdout)
    report["json"] = json.loads(report["stdout"]) if report["stdout"].startswith("{") else None
    return report


def running(report, name):
    return [args for comm, args in report["processes"] if comm == name]


def error(report):
    e = report["json"]["error"]
    return None if e is None else (e["code"], e["message"])


def rows(report):
    return [[(a["name"], a["value"]) for a in row] for row in report["json"]["rows"]]


class ProbeServerStateTest(unittest.TestCase):
    def test_starts_daemons_enables_tftp_and_gets_an_answer(self):
        r = boot_host(["clienttype=", "servicetype=", "run_net_if=v0"], files={DEBIAN_CONF: INETD_CONF},
                      setup=[["rpcbind", "-w"], ["/usr/sbin/inetd", DEBIAN_CONF]])
        self.assertEqual((r["exit"], error(r)), (0, None), r["stderr"])
        self.assertEqual(rows(r), [[("clienttype", "DISKLESS"), ("servicetype", "RUN")]])
        self.assertEqual(running(r, "rarpd"), [["/usr/sbin/rarpd", "v0"]])
        self.assertEqual(running(r, "rpc.bootparamd"), [["/usr/sbin/rpc.bootparamd"]])
        self.assertEqual(r["files"][DEBIAN_CONF], "# services\n" + TFTP_LINE)
        # inetd re-read its configuration: the real in.tftpd answered.
        self.assertTrue(running(r, "in.tftpd"))
        self.assertTrue(r["exists"]["/tftpboot"])
        self.assertFalse(r["exists"]["/tftpboot/xx"])

    def test_named_paths_running_daemons_and_enabled_line(self):
        # The daemons' own names are used where this host has them, also
        # in their disabled form; daemons that run already are left alone.
        setup = [["rpcbind", "-w"], ["cp", "/usr/sbin/rarpd", "/usr/sbin/in.rarpd-"],
                 ["/usr/sbin/rpc.bootparamd"], ["/usr/sbin/rarpd", "-a"],
                 ["/usr/sbin/inetd", NAMED_CONF]]
        r = boot_host(["clienttype=DISKLESS", "servicetype=INSTALL", "install_net_if=v0"],
                      files={NAMED_CONF: TFTP_LINE, DEBIAN_CONF: INETD_CONF}, setup=setup)
        self.assertEqual((r["exit"], error(r), rows(r)), (0, None, []), r["stderr"])
        self.assertEqual(running(r, "rarpd"), [["/usr/sbin/rarpd", "-a"]])
        self.assertEqual(running(r, "in.rarpd"), [])
        self.assertEqual(len(running(r, "rpc.bootparamd")), 1)
        self.assertEqual(r["files"][DEBIAN_CONF], INETD_CONF)
        self.assertLess(r["elapsed"], 5)  # already enabled: no wait before the probe

        # A disabled in.rarpd- is renamed back and started for the interface.
        r = boot_host(["clienttype=", "servicetype=RUN", "run_net_if=v0"], files={NAMED_CONF: TFTP_LINE},
                      setup=[["rpcbind", "-w"], ["cp", "/usr/sbin/rarpd", "/usr/sbin/in.rarpd-"],
                             ["/usr/sbin/inetd", NAMED_CONF]])
        self.assertEqual((r["exit"], error(r)), (0, None), r["stderr"])
        self.assertEqual(running(r, "in.rarpd"), [["/usr/sbin/in.rarpd", "v0"]])

    def test_no_answer_from_tftp(self):
        # No inetd runs, so nothing answers on the TFTP port: the method
        # waits out its probe, sets the warning and still succeeds.
        cases = [("just enabled", INETD_CONF, 88, 21), ("enabled already", TFTP_LINE, 89, 16)]
        args = ["clienttype=", "servicetype=", "run_net_if=v0"]
        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            runs = list(pool.map(lambda c: boot_host(args, files={DEBIAN_CONF: c[1]}, setup=[["rpcbind", "-w"]]),
                                 cases))
        for (name, _, code, seconds), r in zip(cases, runs):
            with self.subTest(case=name):
                self.assertEqual(r["exit"], 0, r["stderr"])
                self.assertEqual(error(r), (code, message(CAT, code, METHOD, DEBIAN_CONF, "in.tftpd", "inetd",
                                                          "bootsrv")))
                self.assertGreater(r["elapsed"], seconds - 1)
                self.assertLess(r["elapsed"], seconds + 4)
                self.assertFalse(r["exists"]["/tftpboot/xx"])

    def test_failures(self):
        r = boot_host(["clienttype=", "servicetype=", "run_net_if=v0"], files={DEBIAN_CONF: "# nothing\n"},
                      setup=[["rpcbind", "-w"]])
        self.assertEqual((r["exit"], r["json"]["cleanup"]), (1, 1))
        self.assertEqual(error(r), (45, message(CAT, 45, METHOD, "in.tftpd", DEBIAN_CONF, os.strerror(errno.ENOENT))))
        r = boot_host(["clienttype=", "servicetype=", "run_net_if=v0"], files={DEBIAN_CONF: INETD_CONF},
                      setup=[["chmod", "a-x", "/usr/sbin/rpc.bootparamd"]])
        self.assertEqual((r["exit"], r["json"]["cleanup"]), (1, 1))
        self.assertEqual(error(r), (42, message(CAT, 42, METHOD, "/usr/sbin/rpc.bootparamd",
                                                os.strerror(errno.EACCES))))
        self.assertEqual(r["files"][DEBIAN_CONF], INETD_CONF)

    def test_arguments(self):
        cases = [
            (["servicetype=RUN", "run_net_if=v0"], 1, ("clienttype",)),
            (["clienttype=DISKLESS"], 1, ("servicetype",)),
            # "COC" keeps an empty service type, which is not valid.
            (["clienttype=COC", "servicetype="], 10, ('""', "servicetype")),
            (["clienttype=", "servicetype=BOOT"], 10, ("BOOT", "servicetype")),
            (["clienttype=", "servicetype="], 1, ("run_net_if",)),
            (["clienttype=", "servicetype=INSTALL", "install_net_if="], 10, ('""', "install_net_if")),
        ]
        for args, code, msg_args in cases:
            with self.subTest(args=args):
                run = adm_in_host("probe_server_state", *args, hostname="bootsrv")
                self.assertEqual((run.exit, run.cleanup), (1, 1))
                self.assertEqual(run.error, (code, message(CAT, code, METHOD, *msg_args)))


if __name__ == "__main__":
    unittest.main()
