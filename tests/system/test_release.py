"""The release string methods, run on test hosts, on ELF files, scripts
and boot images the tests build."""
import errno
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, binary_file, file, message  # noqa: E402

CAT = "system_msgs"
EM_SPARC, EM_SPARCV9 = 2, 43
STAMPS = ("@(#)tool 1.2", "ld: 2.0")
STAMPS_TEXT = "tool 1.2\nld: 2.0"
LONG = "@(#)" + "x" * 2000
ODD_NAME = "/tmp/a b;touch PWNED;$(touch PWNED) 'q\"*.sh"


def build_elf(bits, comments, machine=None):
    """A static executable whose ".comment" section holds COMMENTS, each
    NUL-terminated (no section at all when there are none); MACHINE, when
    given, replaces the machine it was built for."""
    d = tempfile.mkdtemp(prefix="release-")
    try:
        with open(os.path.join(d, "p.s"), "w") as f:
            for c in comments:
                f.write('.ident "%s"\n' % c)
            f.write(".globl _start\n_start: ret\n")
        arch = (["--32"], ["-m", "elf_i386"]) if bits == 32 else ([], [])
        subprocess.run(["as"] + arch[0] + ["p.s", "-o", "p.o"], cwd=d, check=True)
        subprocess.run(["ld"] + arch[1] + ["p.o", "-o", "p"], cwd=d, check=True)
        with open(os.path.join(d, "p"), "rb") as f:
            data = bytearray(f.read())
    finally:
        shutil.rmtree(d)
    if machine is not None:
        data[18:20] = struct.pack("<H", machine)
    return bytes(data)


def with_comment_size(data, size):
    """DATA with the size of its ".comment" section header set to SIZE."""
    data = bytearray(data)
    wide = data[4] == 2
    if wide:
        shoff, = struct.unpack_from("<Q", data, 0x28)
        entsize, num, strndx = struct.unpack_from("<HHH", data, 0x3A)
        name_at, off_at, size_at, fmt = 0, 0x18, 0x20, "<Q"
    else:
        shoff, = struct.unpack_from("<I", data, 0x20)
        entsize, num, strndx = struct.unpack_from("<HHH", data, 0x2E)
        name_at, off_at, size_at, fmt = 0, 0x10, 0x14, "<I"
    strtab, = struct.unpack_from(fmt, data, shoff + strndx * entsize + off_at)
    for i in range(num):
        hdr = shoff + i * entsize
        name, = struct.unpack_from("<I", data, hdr + name_at)
        if data[strtab + name:strtab + name + 9] == b".comment\0":
            struct.pack_into(fmt, data, hdr + size_at, size)
            return bytes(data)
    raise AssertionError("no .comment section")


def boot_image(version):
    """An x86 boot image as far as its setup header goes: the "HdrS"
    signature, a protocol version and the offset of the version text."""
    data = bytearray(0x1000)
    data[0x202:0x206] = b"HdrS"
    struct.pack_into("<H", data, 0x206, 0x020F)
    struct.pack_into("<H", data, 0x20E, 0x200)
    text = version.encode() + b"\0"
    data[0x400:0x400 + len(text)] = text
    return bytes(data)


class Fixtures:
    cache = {}

    @classmethod
    def elf(cls, bits, comments=STAMPS, machine=None):
        key = (bits, tuple(comments), machine)
        if key not in cls.cache:
            cls.cache[key] = build_elf(bits, comments, machine)
        return cls.cache[key]


def kernel_files(**files):
    """The kernel files named: unix, genunix (under /kernel) and image (the
    running kernel's in /boot)."""
    out = {"/kernel": {"dir": True}}
    for name, data in files.items():
        path = "/boot/vmlinuz-" + os.uname().release if name == "image" else "/kernel/" + name
        out[path] = binary_file(data)
    return out


class KernelReleaseTest(unittest.TestCase):
    def kernel(self, **files):
        return adm_in_host("query_kernel_release", files=kernel_files(**files))

    def test_kernel_files(self):
        genunix = Fixtures.elf(64, ["@(#)genunix 5.1"])
        cases = [
            ("64-bit unix", dict(unix=Fixtures.elf(64)), STAMPS_TEXT),
            ("32-bit unix", dict(unix=Fixtures.elf(32)), STAMPS_TEXT),
            ("unix first", dict(unix=Fixtures.elf(32), genunix=genunix), STAMPS_TEXT),
            ("genunix", dict(genunix=genunix), "genunix 5.1"),
            ("no comment section", dict(unix=Fixtures.elf(64, [])), ""),
            ("whole long section", dict(unix=Fixtures.elf(64, [LONG])), "x" * 2000),
            ("linux boot image", dict(image=boot_image("6.1.0-9-amd64 (builder@x) #1 SMP")),
             "6.1.0-9-amd64 (builder@x) #1 SMP"),
            ("linux ELF image", dict(image=Fixtures.elf(64)), STAMPS_TEXT),
        ]
        for name, files, text in cases:
            with self.subTest(name):
                run = self.kernel(**files)
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                self.assertEqual(run.rows, [[("kernel_rev", text)]])

    def test_no_kernel_file(self):
        run = self.kernel()
        self.assertEqual((run.exit, run.rows, run.cleanup), (1, [], 1))
        image = "/boot/vmlinuz-" + os.uname().release
        self.assertEqual(run.error, (39, message(CAT, 39, "query_kernel_release", "open " + image,
                                                 os.strerror(errno.ENOENT))))

    def test_unreadable_kernel_files(self):
        # A section larger than the file is a short read, found before any
        # space is set aside for it.
        for bits in (32, 64):
            with self.subTest(bits=bits):
                run = self.kernel(unix=with_comment_size(Fixtures.elf(bits), 0xFFFFFFF0))
                self.assertEqual((run.exit, run.cleanup), (1, 1))
                self.assertEqual(run.error, (3, message(CAT, 3, "query_kernel_release", "read",
                                                        os.strerror(errno.ENODATA))))
        run = self.kernel(unix=b"not an ELF file\n")
        self.assertEqual((run.exit, run.error[0], run.cleanup), (1, 3, 1))
        self.assertTrue(run.error[1].startswith("query_kernel_release: elf32_getehdr: "), run.error)


class CmdReleaseTest(unittest.TestCase):
    def release(self, path, files, **opts):
        return adm_in_host("query_cmd_release", "file=" + path, files=files, **opts)

    def test_sparc_executables(self):
        cases = [
            (32, EM_SPARC, STAMPS, STAMPS_TEXT),
            (64, EM_SPARCV9, STAMPS, STAMPS_TEXT),
            # Only the first 1022 bytes of the section are read.
            (64, EM_SPARCV9, [LONG], "x" * 1017),
            (32, EM_SPARC, [], ""),
        ]
        for bits, machine, comments, text in cases:
            with self.subTest(bits=bits, comments=[c[:12] for c in comments]):
                run = self.release("/opt/prog", {"/opt/prog": binary_file(Fixtures.elf(bits, comments, machine))})
                self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                (kind_name, kind), rev = run.rows[0]
                self.assertEqual(kind_name, "file_type")
                self.assertTrue(kind.startswith("ELF %d-bit LSB executable, SPARC" % bits), kind)
                self.assertEqual(rev, ("command_rev", text))

    def test_other_executables_are_searched_for_stamps(self):
        # Without what installed the file is searched as what would: each
        # stamp on its own line after a tab, up to a NUL.
        prog = {"/opt/prog": binary_file(Fixtures.elf(64))}
        run = self.release("/opt/prog", prog)
        self.assertEqual(run.exit, 0, run.stderr)
        self.assertEqual(run.rows[0][1], ("command_rev", "\ttool 1.2\n"))
        self.assertIn("x86-64", run.rows[0][0][1])
        # With what installed, its listing is used, less the lines naming the file.
        what = "#!/bin/sh\necho \"$1:\"\necho '\tfrom what'\necho \"\t$1 again\"\n"
        run = self.release("/opt/prog", dict(prog, **{"/usr/ccs": {"dir": True}, "/usr/ccs/bin": {"dir": True},
                                                      "/usr/ccs/bin/what": file(what, "755")}))
        self.assertEqual(run.rows[0][1], ("command_rev", "\tfrom what\n"))

    def test_scripts(self):
        cases = [
            ("#!/bin/sh\n#ident \"@(#)myscript 1.3\" more\necho hi\n", "myscript 1.3"),
            ("#!/bin/sh\n# @(#)plain 2.0\n# @(#)second 3.0\n", "plain 2.0"),
        ]
        for path in ("/opt/run.sh", ODD_NAME):
            for text, rev in cases:
                with self.subTest(path=path, rev=rev):
                    run = self.release(path, {path: file(text, "755")}, read=["/PWNED"])
                    self.assertEqual((run.exit, run.error), (0, None), run.stderr)
                    self.assertIn("script", run.rows[0][0][1])
                    self.assertEqual(run.rows[0][1], ("command_rev", rev))
                    self.assertIsNone(run.files["/PWNED"])

    def test_no_stamp(self):
        cases = [
            ("#!/bin/sh\necho hi\n# @(#)too late 1.0\n", "script"),
            ("just some text\n@(#)not a command 1.0\n", "ASCII text"),
        ]
        for text, kind in cases:
            with self.subTest(kind=kind):
                run = self.release("/opt/f", {"/opt/f": file(text, "755")})
                self.assertEqual((run.exit, run.cleanup), (1, 1))
                self.assertEqual(run.error, (54, message(CAT, 54, "query_cmd_release", "/opt/f")))
                # The kind is set before the failure.
                self.assertEqual(len(run.rows), 1)
                self.assertIn(kind, dict(run.rows[0])["file_type"])

    def test_failures(self):
        run = self.release("/opt/absent", {})
        inner = message(CAT, 3, "query_file_kind", "open", os.strerror(errno.ENOENT))
        self.assertEqual((run.exit, run.rows, run.cleanup), (1, [], 1))
        self.assertEqual(run.error, (20, message(CAT, 20, "query_cmd_release", "query_file_kind", inner)))
        run = adm_in_host("query_cmd_release")
        self.assertEqual(run.error, (1, message(CAT, 1, "query_cmd_release", "file")))


class XpanelReleaseTest(unittest.TestCase):
    SERVER = "/opt/xp/bin/Xvexa"
    FILES = {"/opt/xp": {"dir": True}, "/opt/xp/bin": {"dir": True}}

    def xpanel(self, server, env):
        files = dict(self.FILES)
        if server is not None:
            files[self.SERVER] = file(server, "755")
        return adm_in_host("query_xpanel_release", files=files, env=env)

    def test_release_of_the_server(self):
        run = self.xpanel("#!/bin/sh\n# @(#)Xvexa 4.2\n", {"XPANELHOME": "/opt/xp"})
        self.assertEqual((run.exit, run.rows), (0, [[("xpanel_rev", "Xvexa 4.2")]]), run.stderr)

    def test_without_home(self):
        run = self.xpanel("#!/bin/sh\n# @(#)Xvexa 4.2\n", {})
        self.assertEqual((run.exit, run.rows, run.error, run.cleanup), (1, [], None, 1))

    def test_failures(self):
        kind_failed = message(CAT, 20, "query_cmd_release", "query_file_kind",
                              message(CAT, 3, "query_file_kind", "open", os.strerror(errno.ENOENT)))
        cases = [
            (None, kind_failed),
            ("no stamp here\n", message(CAT, 54, "query_cmd_release", self.SERVER)),
        ]
        for server, inner in cases:
            with self.subTest(server=server):
                run = self.xpanel(server, {"XPANELHOME": "/opt/xp"})
                self.assertEqual((run.exit, run.rows, run.cleanup), (1, [], 1))
                self.assertEqual(run.error, (20, message(CAT, 20, "query_xpanel_release", "query_cmd_release",
                                                         inner)))


if __name__ == "__main__":
    unittest.main()
