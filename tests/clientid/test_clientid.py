"""The clientid methods, run on test hosts: server service areas and install
media are trees the tests write. Remote media need an NFS mount, which this
kernel cannot make: recording stand-ins at /usr/sbin/mount and
/usr/sbin/umount log each command line and bind-mount the server's export
from /srv-export/SERVER/PATH instead. Every local-media case runs for real."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file  # noqa: E402

DIR = {"dir": True}
WORK = "/mnt/os_service_mod"
LOG = "/tmp/commands.log"

MISSING = "Method %s: Missing parameter -%s-"


def service_area(base, isa, prod, version, platforms=()):
    """A service area I.P_V under BASE, with its platforms."""
    area = "%s/%s.%s_%s" % (base, isa, prod, version)
    files = {area + "/usr/bin/ls": file("ls\n", "755")}
    files.update({area + "/platform/" + p: DIR for p in platforms})
    return files


def media(root, lines, platforms=None):
    """Install media at ROOT: the table and, for each line (product version
    isa archs locales metaclusters), the service and root areas."""
    files = {root + "/os_services": file("# install media\n\n" + "\n".join(lines) + "\n")}
    for line in lines:
        prod, version, isa, archs = line.split()[:4]
        files.update(service_area(root + "/exec", isa, prod, version, (platforms or {}).get(line, ())))
        for arch in archs.split(","):
            files["%s/exec/kvm/%s.%s.%s_%s/etc/hosts" % (root, isa, arch, prod, version)] = file("root\n")
    return files


def rows_of(run):
    return [dict(row) for row in run.rows]


class QueryOsPathsTest(unittest.TestCase):
    ARCH = ["inst_set_arch=SPARC", "imp_arch=M1", "os_prod=Korvix", "os_version=2.6"]
    E = "/srv/export/exec"

    def query(self, files, *args, env=None):
        return adm_in_host("query_os_paths", *(args or ["dirpath=/srv"] + self.ARCH), files=files, env=env)

    def test_layouts_in_their_order(self):
        e = self.E
        kvm1, kvm2, kvm3 = e + "/kvm/sparc.Korvix_2.6", e + "/kvm/sparc.m1.Korvix_2.6", e + "/kvm/sparc.m1.Korvix.2.6"
        boot1 = e + "/sparc.Korvix_2.6/platform/m1/lib/fs/nfs/inetboot"
        boot2 = e + "/sparc.Korvix_2.6/lib/fs/nfs/inetboot"
        boot3 = e + "/sparc.Korvix.2.6/lib/fs/nfs/inetboot"
        cases = [
            # (roots present, boot programs present, expected root, expected boot)
            ([kvm1], [boot1], kvm1, boot1),
            ([kvm2], [boot2], kvm2, boot2),
            ([kvm3], [boot3], kvm3, boot3),
            ([kvm1, kvm2, kvm3], [boot1, boot2, boot3], kvm1, boot1),
            ([kvm2, kvm3], [boot2, boot3], kvm2, boot2),
        ]
        for roots, boots, root, boot in cases:
            with self.subTest(root=root, boot=boot):
                files = {r + "/etc/hosts": file("x\n") for r in roots}
                files.update({b: file("boot\n") for b in boots})
                run = self.query(files)
                self.assertEqual(run.exit, 0, run.stderr)
                self.assertEqual(run.rows, [[("root_path", root), ("boot_prog", boot)]])
        run = self.query({kvm2 + "/etc/hosts": file("x\n"), boot2: file("boot\n")}, "dirpath=/srv/", *self.ARCH)
        self.assertEqual(run.rows, [[("root_path", kvm2), ("boot_prog", boot2)]])

    def test_first_root_form_counts_as_a_plain_file_the_others_only_as_directories(self):
        e = self.E
        boot = {e + "/sparc.Korvix_2.6/lib/fs/nfs/inetboot": file("boot\n")}
        run = self.query(dict(boot, **{e + "/kvm/sparc.Korvix_2.6": file("not a directory\n"),
                                       e + "/kvm/sparc.m1.Korvix_2.6/x": file("x\n")}))
        self.assertEqual(run.rows[0][0], ("root_path", e + "/kvm/sparc.Korvix_2.6"))
        run = self.query(dict(boot, **{e + "/kvm/sparc.m1.Korvix_2.6": file("x\n"),
                                       e + "/kvm/sparc.m1.Korvix.2.6": file("x\n")}))
        self.assertEqual((run.exit, run.error[0]), (1, 15))

    def test_failures(self):
        e = self.E
        root = {e + "/kvm/sparc.m1.Korvix_2.6/x": file("x\n")}
        m = "query_os_paths"
        cases = [
            # (args, files, code, message)
            (["dirpath=/srv"] + self.ARCH[:3], root, 6, MISSING % (m, "os_version")),
            (self.ARCH, root, 6, MISSING % (m, "dirpath")),
            (["dirpath"] + self.ARCH, root, 6, MISSING % (m, "dirpath")),
            (["dirpath=/etc/passwd"] + self.ARCH, root, 7,
             "In method %s, /etc/passwd is not a valid value for parameter -dirpath-" % m),
            (["dirpath=/no/such dir"] + self.ARCH, root, 7,
             "In method %s, /no/such dir is not a valid value for parameter -dirpath-" % m),
            # The product and version keep their case: "korvix" is another product.
            (["dirpath=/srv", "inst_set_arch=SPARC", "imp_arch=M1", "os_prod=korvix", "os_version=2.6"], root, 15,
             "Method %s: Architecture/OS combination (sparc/m1/korvix/2.6) not supported" % m),
            (["dirpath=/srv"] + self.ARCH, root, 2,
             "Method %s: Cannot find required file: %s/sparc.Korvix.2.6/lib/fs/nfs/inetboot" % (m, e)),
        ]
        for args, files, code, text in cases:
            with self.subTest(args=args, code=code):
                run = self.query(files, *args)
                self.assertEqual((run.exit, run.error, run.cleanup, run.rows), (1, (code, text), 1, []))

    def test_method_log(self):
        tree = {self.E + "/kvm/sparc.Korvix_2.6": file("x\n"), self.E + "/sparc.Korvix_2.6/lib/fs/nfs/inetboot":
                file("x\n"), "/var/log/methods": file("earlier\n"), "/var/log/adir": DIR}
        # The framework starts a method with its name as the whole command line.
        for env, logged in (({"METHOD_LOG": "/var/log/methods"}, "earlier\nquery_os_paths\n"),
                            ({}, "earlier\n"), ({"METHOD_LOG": "/var/log/adir"}, "earlier\n"),
                            ({"METHOD_LOG": "/no/such/dir/log"}, "earlier\n")):
            with self.subTest(env=env):
                run = adm_in_host("query_os_paths", "dirpath=/srv", *self.ARCH, files=tree, env=env,
                                  read=["/var/log/methods"])
                self.assertEqual(run.exit, 0, run.stderr)
                self.assertEqual(len(run.rows), 1)
                self.assertEqual(run.content("/var/log/methods"), logged)


class EnumClientArchsTest(unittest.TestCase):
    M = "enum_client_archs"

    def test_install_media(self):
        lines = ["Korvix 2.6 sparc m1,m2 de,fr core:Core,user:Enduser",
                 "Korvix 2.5 sparc m1 ja core:Core",   # another version: its locales are its own
                 "Other 1.0 x86 pc - -"]
        files = media("/cdrom/s0", lines, {lines[0]: ("m1", "m2-plus")})
        run = adm_in_host(self.M, "clientflag=INSTALL", "dirpath=/cdrom/s0", files=files)
        self.assertEqual(run.exit, 0, run.stderr)
        full = [("os_serv_supported_platforms1", "m1"), ("os_serv_supported_platforms2", "m2-plus"),
                ("locales1", "de"), ("locales2", "fr"),
                ("metaclusters1", "core Core"), ("metaclusters2", "user Enduser")]
        names = lambda isa, imp, prod, ver: [("inst_set_arch", isa), ("imp_arch", imp), ("os_prod", prod),
                                             ("os_version", ver)]
        self.assertEqual(run.rows, [
            names("sparc", "m1", "Korvix", "2.6") + full,
            names("sparc", "m2", "Korvix", "2.6") + full,
            names("sparc", "m1", "Korvix", "2.5") + [("locales1", "ja"), ("metaclusters1", "core Core")],
            names("x86", "pc", "Other", "1.0"),
        ])

    def test_installed_services(self):
        files = service_area("/export/exec", "sparc", "Korvix", "2.6", ("m1",))
        files.update(service_area("/export/exec", "sparc", "Bare", "1", ()))
        files.update(service_area("/export/exec", "x86", "Norooot", "3", ("pc",)))  # no root area: no service
        files.update({"/export/exec/kvm/sparc.m1.Korvix_2.6/etc/hosts": file("x\n"),
                      "/export/exec/kvm/sparc.m1.Bare_1/etc/hosts": file("x\n"),
                      "/export/exec/os_services": file("Korvix 2.6 sparc m1 de core:Core\n"),
                      "/export/exec/stray-file": file("x\n")})
        for flag in ("DISKLESS", "COC"):
            with self.subTest(flag=flag):
                run = adm_in_host(self.M, "clientflag=" + flag, "dirpath=/ignored", files=files)
                self.assertEqual(run.exit, 0, run.stderr)
                self.assertEqual(rows_of(run), [
                    {"inst_set_arch": "sparc", "imp_arch": "m1", "os_prod": "Bare", "os_version": "1"},
                    {"inst_set_arch": "sparc", "imp_arch": "m1", "os_prod": "Korvix", "os_version": "2.6",
                     "os_serv_supported_platforms1": "m1", "locales1": "de", "metaclusters1": "core Core"},
                ])

    def test_failures(self):
        m = self.M
        good = media("/cdrom/s0", ["Korvix 2.6 sparc m1 - -"])
        cases = [
            ([], {}, 6, MISSING % (m, "clientflag")),
            (["clientflag"], {}, 6, MISSING % (m, "clientflag")),
            (["clientflag=diskless"], {}, 6, MISSING % (m, "clientflag")),
            (["clientflag=INSTALL"], good, 6, MISSING % (m, "dirpath")),
            (["clientflag=DISKLESS"], {}, 16, "Method %s: No services found" % m),
            (["clientflag=INSTALL", "dirpath=/cdrom/s0"], {"/cdrom/s0/os_services": file("# nothing\n")}, 16,
             "Method %s: No services found" % m),
            (["clientflag=INSTALL", "dirpath=/cdrom/none"], {}, 41,
             "Method %s: cannot read the service table /cdrom/none/os_services: No such file or directory" % m),
            (["clientflag=INSTALL", "dirpath=/cdrom/s0"], {"/cdrom/s0/os_services": file("Korvix 2.6 sparc\n")},
             42, "Method %s: line 1 of the service table /cdrom/s0/os_services is not understood" % m),
            (["clientflag=DISKLESS"], {"/export/exec": file("not a directory\n")}, 54,
             "Method %s: cannot read /export/exec: Not a directory" % m),
        ]
        for args, files, code, text in cases:
            with self.subTest(args=args):
                run = adm_in_host(m, *args, files=files)
                self.assertEqual((run.exit, run.error, run.cleanup, run.rows), (1, (code, text), 1, []))


def alter(*args, **opts):
    return adm_in_host("alter_os_service", *args, read=opts.pop("read", []) + [WORK, LOG], **opts)


def request(action, count, *services):
    """The in-order arguments: action, count, then (service, path, server)."""
    args = ["os_serv_validation_action=" + action, "os_serv_arg_cnt=%s" % count]
    for svc, path, server in services:
        args += ["os_serv_name_info=" + svc, "os_serv_mediapath=" + path, "os_serv_mediaserver=" + server]
    return args


K26 = "Korvix 2.6 sparc m1,m2 de,fr core:Core,user:Enduser"
K25 = "Korvix 2.5 sparc m1 ja core:Core"
TABLE = "/export/exec/os_services"


class AlterOsServiceTest(unittest.TestCase):
    def assertNothingLeft(self, run):
        self.assertIsNone(run.files[WORK])
        self.assertEqual([p for p in run.mounts if p.startswith(WORK)], [])

    def test_add_from_local_media(self):
        # Media on this host, named by this host's name or by no server, are used in place.
        for server in ("", "testhost"):
            with self.subTest(server=server):
                run = alter(*request("ADD", 2, ("sparc.Korvix_2.6:m2", "/cdrom/s0", server),
                                     ("SPARC.Korvix_2.5", "/cdrom/s0", server)),
                            "locales001001=fr", "metaclusters001001=user", "metaclusters001002=core",
                            "locales002001=ja", files=media("/cdrom/s0", [K26, K25]),
                            read=[TABLE, "/export/exec/sparc.Korvix_2.6/usr/bin/ls",
                                  "/export/exec/kvm/sparc.m2.Korvix_2.6/etc/hosts",
                                  "/export/exec/kvm/sparc.m1.Korvix_2.6", "/export/exec/kvm/sparc.m1.Korvix_2.5"])
                self.assertEqual((run.exit, run.rows, run.error), (0, [], None), run.stderr)
                self.assertEqual(run.content("/export/exec/sparc.Korvix_2.6/usr/bin/ls"), "ls\n")
                self.assertEqual(run.files["/export/exec/sparc.Korvix_2.6/usr/bin/ls"]["mode"], "755")
                self.assertEqual(run.content("/export/exec/kvm/sparc.m2.Korvix_2.6/etc/hosts"), "root\n")
                self.assertIsNone(run.files["/export/exec/kvm/sparc.m1.Korvix_2.6"])  # only m2 was asked for
                self.assertIsNotNone(run.files["/export/exec/kvm/sparc.m1.Korvix_2.5"])
                self.assertEqual(run.content(TABLE).splitlines()[1:],
                                 ["Korvix 2.6 sparc m2 fr user:Enduser,core:Core", "Korvix 2.5 sparc m1 ja -"])
                self.assertEqual(sorted(n for n in run.files["/export/exec/kvm/sparc.m1.Korvix_2.5"]["siblings"]),
                                 ["sparc.m1.Korvix_2.5", "sparc.m2.Korvix_2.6"])  # no temporary copies left
                self.assertIsNone(run.files[LOG])  # never mounted
                self.assertNothingLeft(run)

    def test_validate_changes_nothing(self):
        run = alter(*request("VALIDATE", 1, ("sparc.Korvix_2.6", "/cdrom/s0", "")), "locales001001=de",
                    files=media("/cdrom/s0", [K26]), read=["/export/exec"])
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertIsNone(run.files["/export/exec"])
        self.assertNothingLeft(run)

    def test_requests_the_library_refuses(self):
        installed = media("/cdrom/s0", [K26, K25])
        installed.update(service_area("/export/exec", "sparc", "Korvix", "2.5"))
        cases = [
            # (action, services, by-name arguments, files, code, message after the method name)
            ("VALIDATE", [("sparc.Korvix_2.6", "/cdrom/s0", "")], ["locales001001=de", "locales001002=xx"],
             installed, 45, "locale xx is not offered for service sparc.Korvix_2.6"),
            ("ADD", [("sparc.Korvix_2.6", "/cdrom/s0", "")], ["metaclusters001001=all"], installed, 46,
             "metacluster all is not offered for service sparc.Korvix_2.6"),
            ("ADD", [("sparc.Korvix_2.6:m3", "/cdrom/s0", "")], [], installed, 51,
             "implementation architecture m3 of service sparc.Korvix_2.6 is not on the media at /cdrom/s0"),
            ("ADD", [("sparc.Korvix_2.5", "/cdrom/s0", "")], [], installed, 48,
             "service sparc.Korvix_2.5 is installed already: /export/exec/sparc.Korvix_2.5"),
            ("VALIDATE", [("x86.Korvix_2.6", "/cdrom/s0", "")], [], installed, 43,
             "service x86.Korvix_2.6 is not on the media at /cdrom/s0"),
            ("ADD", [("sparc.Korvix_2.6", "/cdrom/s1", "")], [], installed, 41,
             "cannot read the service table /cdrom/s1/os_services: No such file or directory"),
            ("ADD", [("sparc.Korvix_2.6", "/cdrom/s0", ""), ("sparc.Korvix_2.6", "/cdrom/s0", "")], [], installed,
             53, "service sparc.Korvix_2.6 is requested twice"),
            # The second service shares the first one's media: its locales are checked too.
            ("ADD", [("sparc.Korvix_2.6", "/cdrom/s0", ""), ("sparc.Korvix_2.5", "/cdrom/s0", "")],
             ["locales002001=de"], media("/cdrom/s0", [K26, K25]), 45,
             "locale de is not offered for service sparc.Korvix_2.5"),
        ]
        for action, services, named, files, code, text in cases:
            with self.subTest(code=code, text=text):
                run = alter(*request(action, len(services), *services), *named, files=files,
                            read=["/export/exec/sparc.Korvix_2.6"])
                method = "alter_os_service" if action == "ADD" else "validate_os_service"
                self.assertEqual((run.exit, run.error, run.cleanup), (1, (code, "Method %s: %s" % (method, text)), 1))
                self.assertIsNone(run.files["/export/exec/sparc.Korvix_2.6"])
                self.assertNothingLeft(run)

    def test_server_without_room(self):
        files = media("/cdrom/s0", [K25])
        files["/cdrom/s0/exec/sparc.Korvix_2.5/usr/lib/big"] = file("x" * 80000)
        run = alter(*request("ADD", 1, ("sparc.Korvix_2.5", "/cdrom/s0", "")), files=files,
                    tmpfs={"/export": "64k"}, read=["/export/exec"])
        self.assertEqual((run.exit, run.error[0], run.cleanup), (1, 47, 1))
        self.assertRegex(run.error[1], r"^Method alter_os_service: not enough space in /export: \d+ KB needed, "
                                       r"\d+ KB free$")
        self.assertIsNone(run.files["/export/exec"])
        # The same service fits once the big file is gone.
        del files["/cdrom/s0/exec/sparc.Korvix_2.5/usr/lib/big"]
        run = alter(*request("ADD", 1, ("sparc.Korvix_2.5", "/cdrom/s0", "")), files=files, tmpfs={"/export": "64k"})
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)

    def test_bad_in_order_arguments(self):
        svc = ("os_serv_name_info=sparc.Korvix_2.6", "os_serv_mediapath=/cdrom/s0", "os_serv_mediaserver=")
        a, c = "os_serv_validation_action", "os_serv_arg_cnt"
        cases = [
            # (arguments, missing parameter)
            (("%s=add" % a, c + "=1") + svc, a),
            (("%s=" % a, c + "=1") + svc, a),
            (("action=ADD", c + "=1") + svc, a),
            ((a, c + "=1") + svc, a),
            ((), a),
            (("%s=ADD" % a, "count=1") + svc, c),
            (("%s=ADD" % a, c + "=one") + svc, c),
            (("%s=ADD" % a,), c),
            (("%s=ADD" % a, c + "=0") + svc, "os_serv_name_info"),
            (("%s=ADD" % a, c + "=-3") + svc, "os_serv_name_info"),
            (("%s=ADD" % a, c + "=99999999999999999999") + svc, c),
            (("%s=ADD" % a, c + "=1", "os_serv_name_info") + svc[1:], "os_serv_name_info"),
            (("%s=ADD" % a, c + "=1") + svc[:1], "os_serv_mediapath"),
            (("%s=ADD" % a, c + "=1") + svc[:2], "os_serv_mediaserver"),
            (("%s=ADD" % a, c + "=1") + svc + ("locales001001",), "locales001001"),
        ]
        for args, param in cases:
            with self.subTest(args=args):
                run = alter(*args, files=media("/cdrom/s0", [K26]))
                method = "alter_os_service"
                self.assertEqual((run.exit, run.error, run.cleanup), (1, (6, MISSING % (method, param)), 1))
                self.assertNothingLeft(run)

    def test_unparsable_service_name(self):
        run = alter(*request("VALIDATE", 1, ("sparc Korvix 2.6", "/cdrom/s0", "")), files=media("/cdrom/s0", [K26]))
        self.assertEqual(run.error, (27, "Method validate_os_service: failed parsing service name -sparc Korvix 2.6-"))
        self.assertNothingLeft(run)

    def test_skipped_services_and_short_lists(self):
        files = media("/cdrom/s0", [K26, K25])
        # Service 1 is skipped (its locale stays unchecked), only two of
        # the five announced services are given, and service 2's locale list
        # ends at its first gap (locales002003 is never read).
        run = alter(*request("ADD", 5, ("sparc.Korvix_2.5", "", ""), ("sparc.Korvix_2.6", "/cdrom/s0", "")),
                    "locales001001=nowhere", "locales002001=de", "locales002003=xx", files=files, read=[TABLE])
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(run.content(TABLE).splitlines()[1:], ["Korvix 2.6 sparc m1,m2 de -"])
        self.assertNothingLeft(run)
        # Every media path empty: nothing to do, and the work directory goes again.
        run = alter(*request("ADD", 2, ("sparc.Korvix_2.5", "", ""), ("sparc.Korvix_2.6", "", "srv")), files=files)
        self.assertEqual((run.exit, run.error, run.cleanup), (1, (6, MISSING % ("alter_os_service", "os_serv_name_info")), 1))
        self.assertNothingLeft(run)

    def test_local_media_are_never_unmounted_or_removed(self):
        # Local media whose path ends like this run's own mount points (an
        # underscore and a process number) are left alone.
        services = [("sparc.Korvix_2.6", "/media/cd_%d" % n, "") for n in range(1, 300)]
        files = {"/media/cd_%d" % n: DIR for n in range(1, 300)}
        run = alter(*request("VALIDATE", len(services), *services), files=files, read=["/media/cd_1"])
        self.assertEqual(run.exit, 1)
        self.assertEqual(run.error[0], 41)
        self.assertEqual(len([s for s in run.files["/media/cd_1"]["siblings"] if s.startswith("cd_")]), 299)
        self.assertIsNone(run.files[LOG])


# Stand-ins for the mount commands: they log their arguments, one per field,
# and bind-mount the server's export kept under /srv-export.
MOUNT = r"""#!/bin/sh
{ printf 'mount'; printf '\t%s' "$@"; printf '\n'; } >> /tmp/commands.log
[ "$1 $2 $3 $4" = "-t nfs -o ro" ] || exit 1
exec /usr/bin/mount --bind -r "/srv-export/${5%%:*}${5#*:}" "$6"
"""
FAILING_MOUNT = """#!/bin/sh
{ printf 'mount'; printf '\\t%s' "$@"; printf '\\n'; } >> /tmp/commands.log
echo "mount: srv:/cdrom/s0: server not responding" >&2
exit 32
"""
UMOUNT = r"""#!/bin/sh
{ printf 'umount'; printf '\t%s' "$@"; printf '\n'; } >> /tmp/commands.log
exec /usr/bin/umount "$@"
"""


def remote(mount=MOUNT, **media_trees):
    files = {"/usr/sbin/mount": file(mount, "755"), "/usr/sbin/umount": file(UMOUNT, "755")}
    for server, (path, lines) in media_trees.items():
        files.update(media("/srv-export/" + server + path, lines))
    return files


class RemoteMediaTest(unittest.TestCase):
    POINT = re.compile(r"/mnt/os_service_mod/srv_\.cdrom\.s0_(\d+)$")

    def commands(self, run):
        return [line.split("\t") for line in (run.content(LOG) or "").splitlines()]

    def test_two_services_on_one_remote_media_are_mounted_once(self):
        run = alter(*request("ADD", 3, ("sparc.Korvix_2.6", "/cdrom/s0", "srv"),
                             ("sparc.Korvix_2.5", "/cdrom/s0", "srv"), ("x86.Other_1.0", "/pkgs", "other-srv.example")),
                    "locales002001=ja", files=remote(srv=("/cdrom/s0", [K26, K25]),
                                                     **{"other-srv.example": ("/pkgs", ["Other 1.0 x86 pc - -"])}),
                    read=[TABLE, "/export/exec/kvm/sparc.m1.Korvix_2.5/etc/hosts"])
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        cmds = self.commands(run)
        self.assertEqual([c[:6] for c in cmds[:2]], [
            ["mount", "-t", "nfs", "-o", "ro", "srv:/cdrom/s0"],
            ["mount", "-t", "nfs", "-o", "ro", "other-srv.example:/pkgs"]])
        point = cmds[0][6]
        pid = self.POINT.match(point).group(1)
        self.assertEqual(cmds[1][6], "/mnt/os_service_mod/other-srv.example_.pkgs_" + pid)
        self.assertEqual(cmds[2:], [["umount", point], ["umount", cmds[1][6]]])
        self.assertEqual(run.content("/export/exec/kvm/sparc.m1.Korvix_2.5/etc/hosts"), "root\n")
        self.assertEqual(run.content(TABLE).splitlines()[1:], [
            "Korvix 2.6 sparc m1,m2 - -", "Korvix 2.5 sparc m1 ja -", "Other 1.0 x86 pc - -"])
        self.assertIsNone(run.files[WORK])
        self.assertEqual([p for p in run.mounts if p.startswith(WORK)], [])

    def test_failed_mount_is_cleaned_up(self):
        run = alter(*request("ADD", 1, ("sparc.Korvix_2.6", "/cdrom/s0", "srv")), files=remote(FAILING_MOUNT))
        self.assertEqual((run.exit, run.error, run.cleanup),
                         (1, (12, 'Method alter_os_service: Error detected by program "/usr/sbin/mount", exit status 32'), 1))
        cmds = self.commands(run)
        self.assertEqual([c[0] for c in cmds], ["mount", "umount"])
        self.assertEqual(cmds[1][1], cmds[0][6])
        self.assertIsNone(run.files[WORK])

    def test_library_failure_after_mounting_still_unmounts(self):
        run = alter(*request("VALIDATE", 1, ("sparc.Korvix_2.4", "/cdrom/s0", "srv")),
                    files=remote(srv=("/cdrom/s0", [K26])))
        self.assertEqual(run.error[0], 43)
        self.assertRegex(run.error[1], r"^Method validate_os_service: service sparc.Korvix_2.4 is not on the media "
                                       r"at /mnt/os_service_mod/srv_\.cdrom\.s0_\d+$")
        self.assertEqual([c[0] for c in self.commands(run)], ["mount", "umount"])
        self.assertIsNone(run.files[WORK])
        self.assertEqual([p for p in run.mounts if p.startswith(WORK)], [])

    def test_mount_point_that_cannot_be_removed_is_a_warning(self):
        # This umount leaves the media mounted, so its mount point stays busy.
        run = alter(*request("VALIDATE", 1, ("sparc.Korvix_2.6", "/cdrom/s0", "srv")),
                    files=dict(remote(srv=("/cdrom/s0", [K26])), **{"/usr/sbin/umount": file("#!/bin/sh\nexit 0\n", "755")}))
        self.assertEqual((run.exit, run.cleanup), (0, None))
        self.assertEqual(run.error[0], 32)
        self.assertRegex(run.error[1], r"^Method validate_os_service: unable to remove directory "
                                       r"/mnt/os_service_mod/srv_\.cdrom\.s0_\d+: Device or resource busy$")

    def test_server_and_path_that_would_leave_the_work_directory(self):
        bad = "In method alter_os_service, %s is not a valid value for parameter -%s-"
        long_path = "/" + "d" * 5000
        cases = [
            ("../../etc", "/cdrom/s0", 7, bad % ("../../etc", "os_serv_mediaserver")),
            ("-oremount", "/cdrom/s0", 7, bad % ("-oremount", "os_serv_mediaserver")),
            ("srv/x", "/cdrom/s0", 7, bad % ("srv/x", "os_serv_mediaserver")),
            ("srv", "cdrom/s0", 7, bad % ("cdrom/s0", "os_serv_mediapath")),
            ("srv", long_path, 31, None),
        ]
        for server, path, code, text in cases:
            with self.subTest(server=server, path=path[:20]):
                run = alter(*request("ADD", 1, ("sparc.Korvix_2.6", path, server)), files=remote())
                self.assertEqual((run.exit, run.error[0], run.cleanup), (1, code, 1))
                if text:
                    self.assertEqual(run.error[1], text)
                else:
                    self.assertRegex(run.error[1], r"^Method alter_os_service: unable to create directory "
                                                   r"/mnt/os_service_mod/srv_\.d{5000}_\d+: File name too long$")
                self.assertIsNone(run.files[LOG])
                self.assertIsNone(run.files[WORK])

if __name__ == "__main__":
    unittest.main()
