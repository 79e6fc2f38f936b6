"""The file inspection methods, run on test hosts."""
import errno
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, binary_file, file, message  # noqa: E402

CAT = "system_msgs"

# A name that a shell would split, expand and run; the methods must treat
# it as one path. Running it would leave PWNED behind in the method's
# directory, "/".
ODD_NAME = "/tmp/a b;touch PWNED;$(touch PWNED)`touch PWNED` 'q\"*?.txt"
ODD_TEXT = "plain text for the odd name\n"


def sysv_sum(data):
    """Checksum and 512-byte block count by the System V algorithm."""
    s = sum(data)
    r = (s & 0xFFFF) + (s >> 16)
    return str((r & 0xFFFF) + (r >> 16)), str((len(data) + 511) // 512)


class Programs:
    """Programs built once for the tests: a static one, and a dynamic one
    needing libfoo.so, which lies in a directory only ld_library_path names."""
    built = None

    @classmethod
    def get(cls):
        if cls.built is None:
            d = tempfile.mkdtemp(prefix="inspect-")
            try:
                def run(*argv):
                    subprocess.run(argv, cwd=d, check=True, capture_output=True)
                with open(os.path.join(d, "s.s"), "w") as f:
                    f.write(".globl _start\n_start: ret\n")
                with open(os.path.join(d, "foo.c"), "w") as f:
                    f.write("int foo(void) { return 1; }\n")
                with open(os.path.join(d, "m.c"), "w") as f:
                    f.write("int foo(void);\nint main(void) { return foo(); }\n")
                run("as", "s.s", "-o", "s.o")
                run("ld", "s.o", "-o", "static")
                run("gcc", "-shared", "-fPIC", "-o", "libfoo.so", "foo.c")
                run("gcc", "-o", "uses_foo", "m.c", "-L.", "-lfoo")
                cls.built = {}
                for n in ("static", "libfoo.so", "uses_foo"):
                    with open(os.path.join(d, n), "rb") as f:
                        cls.built[n] = f.read()
            finally:
                shutil.rmtree(d)
        return cls.built


class FileModeTest(unittest.TestCase):
    def test_permission_strings(self):
        cases = [
            ("2640", "rw-r-l---"), ("4755", "rwsr-xr-x"), ("1777", "rwxrwxrwt"), ("1776", "rwxrwxrwT"),
            ("4644", "rwSr--r--"), ("2750", "rwxr-s---"), ("7000", "--S--l--T"), ("0", "---------"),
        ]
        for mode, text in cases:
            with self.subTest(mode=mode):
                run = adm_in_host("query_file_mode", "file=/tmp/f", files={"/tmp/f": file("x", mode)})
                self.assertEqual(run.exit, 0, run.stderr)
                self.assertEqual(run.rows, [[("owner", "root"), ("group", "root"), ("mode", text)]])

    def test_owner_and_group_by_name_or_number(self):
        for owner, names in (((1, 1), ("daemon", "daemon")), ((54321, 54322), ("54321", "54322"))):
            with self.subTest(owner=owner):
                run = adm_in_host("query_file_mode", "file=/tmp/f", files={"/tmp/f": file("x", "640", owner)})
                self.assertEqual(run.exit, 0, run.stderr)
                self.assertEqual(run.rows, [[("owner", names[0]), ("group", names[1]), ("mode", "rw-r-----")]])

    def test_missing_file(self):
        run = adm_in_host("query_file_mode", "file=/tmp/absent")
        self.assertEqual((run.exit, run.rows, run.cleanup), (1, [], 1))
        self.assertEqual(run.error, (3, message(CAT, 3, "query_file_mode", "stat", os.strerror(errno.ENOENT))))


class OddPathTest(unittest.TestCase):
    """Every method handles a path with blanks, quotes and shell characters,
    and one beginning with "-", as exactly that file."""

    def check_untouched(self, run):
        self.assertIsNone(run.files["/PWNED"])

    def run_on(self, method, *args, files=None):
        files = dict(files or {})
        files[ODD_NAME] = file(ODD_TEXT)
        run = adm_in_host(method, *args, files=files, read=["/PWNED"])
        self.check_untouched(run)
        return run

    def test_kind_and_sum(self):
        checksum, blocks = sysv_sum(ODD_TEXT.encode())
        for path in (ODD_NAME, "-v", "/tmp/new\nline: x"):
            with self.subTest(path=path):
                # A relative name is taken from the method's directory, "/".
                files = {"/-v": file(ODD_TEXT), "/tmp/new\nline: x": file(ODD_TEXT)}
                run = self.run_on("query_file_kind", "file=" + path, files=files)
                self.assertEqual((run.exit, run.rows), (0, [[("file_type", "ASCII text ")]]), run.stderr)
                run = self.run_on("query_file_sum", "file=" + path, files=files)
                self.assertEqual((run.exit, run.rows), (0, [[("checksum", checksum), ("blocks", blocks)]]),
                                 run.stderr)

    def test_mode_and_search_path(self):
        run = self.run_on("query_file_mode", "file=" + ODD_NAME)
        self.assertEqual(run.rows, [[("owner", "root"), ("group", "root"), ("mode", "rw-r--r--")]])
        name = os.path.basename(ODD_NAME)
        run = self.run_on("locate_in_search_path", "file=" + name, "path=/usr/bin:/tmp", "curr_path=/")
        self.assertEqual((run.exit, run.rows), (0, [[("full_path", ODD_NAME)]]), run.stderr)

    def test_shared_deps_of_a_text_file(self):
        run = self.run_on("enum_shared_deps", "file=" + ODD_NAME)
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual(run.rows, [[("elf_lib", "\tnot a dynamic executable\n")]])


class SearchPathTest(unittest.TestCase):
    def locate(self, *args, files=None):
        return adm_in_host("locate_in_search_path", *args, files=files)

    def test_every_match_in_order(self):
        home = {"/home/x": {"dir": True}, "/home/x/ls": file("x", "755")}
        cases = [
            ("/usr/bin::/bin", ["/usr/bin/ls", "/home/x/ls", "/bin/ls"]),
            ("/bin:/bin", ["/bin/ls", "/bin/ls"]),
            (":", ["/home/x/ls", "/home/x/ls"]),
            ("/nowhere:" + "/d" * 600, []),
            ("", []),
        ]
        for path, hits in cases:
            with self.subTest(path=path[:40]):
                run = self.locate("file=ls", "path=" + path, "curr_path=/home/x", files=home)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.rows, [[("full_path", h)] for h in hits])

    def test_absolute_file(self):
        for path, rows in (("/etc/passwd", [[("full_path", "/etc/passwd")]]), ("/etc/absent", [])):
            with self.subTest(path=path):
                run = self.locate("file=" + path, "path=/usr/bin", "curr_path=/")
                self.assertEqual((run.exit, run.rows), (0, rows), run.stderr)

    def test_missing_arguments(self):
        full = {"file": "file=ls", "path": "path=/bin", "curr_path": "curr_path=/"}
        for absent in full:
            with self.subTest(absent=absent):
                run = self.locate(*[v for k, v in full.items() if k != absent])
                self.assertEqual((run.exit, run.cleanup), (1, 1))
                self.assertEqual(run.error, (1, message(CAT, 1, "locate_in_search_path", absent)))


class SharedDepsTest(unittest.TestCase):
    def test_static_and_dynamic_programs(self):
        progs = Programs.get()
        libdir = "/opt/" + "l" * 100
        files = {"/opt/static": binary_file(progs["static"]), "/opt/uses_foo": binary_file(progs["uses_foo"]),
                 libdir: {"dir": True}, libdir + "/libfoo.so": binary_file(progs["libfoo.so"])}
        run = adm_in_host("enum_shared_deps", "file=/opt/static", files=files)
        self.assertEqual((run.exit, run.rows), (0, [[("elf_lib", "\tnot a dynamic executable\n")]]))

        run = adm_in_host("enum_shared_deps", "file=/opt/uses_foo", files=files)
        self.assertIn([("elf_lib", "\tlibfoo.so => not found\n")], run.rows)

        # The library's line is longer than a piece: it comes in several rows
        # of at most 79 characters that together make the line.
        run = adm_in_host("enum_shared_deps", "file=/opt/uses_foo", "ld_library_path=" + libdir, files=files)
        self.assertEqual(run.exit, 0, run.stderr)
        values = [row[0][1] for row in run.rows]
        self.assertTrue(all(len(v) <= 79 for v in values))
        text = "".join(values)
        line = next(l for l in text.splitlines() if "libfoo.so" in l)
        self.assertTrue(line.startswith("\tlibfoo.so => " + libdir + "/libfoo.so ("), line)
        self.assertTrue(any(v.startswith("\tlibc.so") for v in values))

    def test_missing_file_argument(self):
        for method in ("enum_shared_deps", "query_file_kind", "query_file_mode"):
            with self.subTest(method=method):
                run = adm_in_host(method)
                self.assertEqual((run.exit, run.cleanup), (1, 1))
                self.assertEqual(run.error, (1, message(CAT, 1, method, "file")))


class KindAndSumTest(unittest.TestCase):
    def test_unreadable_file(self):
        run = adm_in_host("query_file_kind", "file=/tmp/absent")
        self.assertEqual((run.exit, run.rows, run.cleanup), (1, [], 1))
        self.assertEqual(run.error, (3, message(CAT, 3, "query_file_kind", "open", os.strerror(errno.ENOENT))))

    def test_sum_reports_what_sum_printed(self):
        # sum prints nothing on its output for a missing file; that is no error.
        run = adm_in_host("query_file_sum", "file=/tmp/absent")
        self.assertEqual((run.exit, run.rows), (0, [[("checksum", ""), ("blocks", "")]]))
        run = adm_in_host("query_file_sum")
        self.assertEqual(run.error, (1, message(CAT, 1, "query_file_sum", "file")))


if __name__ == "__main__":
    unittest.main()
