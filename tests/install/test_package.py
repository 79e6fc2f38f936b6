"""The Debian package: built from this tree, installed into a fresh test
host with apt-get, used as an administrator would, and purged."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import BUILD, TESTHOST, TOP  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


class PackageTest(unittest.TestCase):
    def test_install_use_and_purge(self):
        with tempfile.TemporaryDirectory(dir="/tmp") as out:
            deb = subprocess.run([os.path.join(TOP, "scripts", "package"), "--from", BUILD, "--out", out],
                                 capture_output=True, text=True, check=True).stdout.strip()
            proc = subprocess.run([TESTHOST, "--hostname", "pkg-host", "--bind", out, "--bind", BUILD, "--",
                                   os.path.join(HERE, "in_package_host.sh"), deb],
                                  capture_output=True, text=True, cwd="/")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        report = {}
        for line in proc.stdout.splitlines():
            name, _, value = line.partition(": ")
            report[name] = value.strip()
        self.assertEqual(report["install"], "0", proc.stdout)
        self.assertEqual(report["adm"], "/usr/bin/adm")
        self.assertEqual(report["nodename"], "curr_nodename=pkg-host")
        self.assertEqual(report["methods"], "same")
        self.assertEqual(report["unknown_class"], "2")
        helps = {k: v for k, v in report.items() if k.startswith("help ")}
        self.assertIn("help base_system", helps)
        for cls, result in helps.items():
            with self.subTest(cls):
                self.assertEqual(result, "0 1")
        self.assertEqual(report["man"], "/usr/share/man/man1/adm.1.gz 1")
        self.assertEqual(report["man7"], "1")
        self.assertEqual(report["registries"], "0 644 0 644")
        self.assertEqual(report["complete_method"], "query_nodename")
        self.assertEqual(report["complete_class"], "base_system")
        self.assertEqual(report["complete_argument"], "takeeffect=")
        self.assertEqual(report["purge"], "0")
        self.assertEqual(report["left"], "0")
        self.assertEqual(report["kept"], "appreg.db")


if __name__ == "__main__":
    unittest.main()
