"""portdesk started in a test host and driven with xdotool, the port
monitor tables checked afterwards. Screenshots are kept in the build tree
(tests/portdesk/artifacts)."""
import base64
import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "modem"))
from saf_tables import services  # noqa: E402

TOP = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("ADM_BUILD", os.path.join(TOP, "build"))
TESTHOST = os.path.join(TOP, "tests", "hosts", "testhost")
ARTIFACTS = os.path.join(BUILD, "tests", "portdesk", "artifacts")


class EndToEnd(unittest.TestCase):
    def test_modify_with_template_then_delete_then_exit(self):
        opts = ["--private-dev"]
        if not os.path.realpath(BUILD).startswith(os.path.realpath(TOP) + os.sep):
            opts += ["--bind", BUILD]
        proc = subprocess.run([TESTHOST] + opts + ["--", os.path.join(HERE, "in_xhost.sh"),
                               "python3", os.path.join(HERE, "e2e_inhost.py"), BUILD],
                              capture_output=True, text=True, cwd="/", timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        report = json.loads(proc.stdout)
        os.makedirs(ARTIFACTS, exist_ok=True)
        for name, data in report["shots"].items():
            with open(os.path.join(ARTIFACTS, name + ".png"), "wb") as f:
                f.write(base64.b64decode(data))
        self.assertEqual(set(report["shots"]),
                         {"main", "modify_basic", "modify_more", "modify_expert", "main_after_modify"})

        steps = report["steps"]
        self.assertTrue(steps["modify_closed"], "OK did not close the Modify dialog")
        after = services(steps["after_modify"])
        self.assertEqual(set(after), {"ttya", "b"})
        f, comment = after["b"]
        self.assertEqual(comment, "Modem - Bidirectional")
        self.assertEqual(f[6], "/dev/term/b")
        self.assertIn("b", f[7])                 # bidirectional
        self.assertEqual(f[1], "u")              # utmp, enabled
        self.assertEqual(f[13], "login: ")
        self.assertEqual(f[11], "9600")
        self.assertTrue(steps["warning_closed"])
        self.assertEqual(set(services(steps["after_delete"])), {"b"})
        self.assertEqual(report["exit"], 0, report["stderr"])


if __name__ == "__main__":
    unittest.main()
