"""enum_patches and enum_install_profiles on test hosts."""
import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402

CAT = "system_msgs"
PKG = "/var/sadm/pkg"


def package_db(packages):
    """Files of a package database: {package: pkginfo text}."""
    files = {"/var/sadm": {"dir": True}, PKG: {"dir": True}}
    for name, info in packages.items():
        files[PKG + "/" + name] = {"dir": True}
        if info is not None:
            files[PKG + "/" + name + "/pkginfo"] = file(info)
    return files


PACKAGES = {
    # One patch made of three package instances.
    "SUNWa.2": 'PKG=SUNWa\nVERSION="1.2"\nVELT_PATCHID=105-01\nVELT_OBSOLETES=101-01 102-01\n',
    "SUNWb.2": 'PKG=SUNWb\nVERSION=2.0\nVELT_PATCHID=105-01\nVELT_OBSOLETES=101-01 102-01\n',
    "SUNWc.2": "PKG=SUNWc\nVELT_PATCHID=105-01\nVELT_OBSOLETES=101-01 102-01\n",
    # A patch instance whose information text is recorded is not listed here.
    "SUNWd.2": "VELT_PATCHID=108-01\nPATCH_INFO_108-01=Installed: today\n",
    # Patches applied to packages.
    "SUNWe": ("PKG=SUNWe\nPATCHLIST=106-02 107-01\n"
              "PATCH_INFO_106-02=Installed: today From: host Obsoletes: 101-01 102-01\n"
              "PATCH_INFO_107-01=Installed: today From: host Obsoletes: \n"),
    "SUNWf": "PKG=SUNWf\nPATCHLIST=107-01\n",
    "SUNWg": "PKG=SUNWg\nVERSION=3\n",
}


def rows_by_id(run):
    return {dict(r)["patchid"]: r for r in run.rows}


class EnumPatchesTest(unittest.TestCase):
    def test_both_patch_lists(self):
        run = adm_in_host("enum_patches", files=package_db(PACKAGES))
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        ids = [dict(r)["patchid"] for r in run.rows]
        # Patch package instances first, then the patch lists of packages.
        self.assertEqual(ids[0], "105-01")
        self.assertEqual(sorted(ids[1:]), ["106-02", "107-01"])
        rows = rows_by_id(run)
        names = [n for n, _ in rows["105-01"]]
        self.assertEqual(names, ["patchid", "obsoletes", "pkgs"])
        self.assertEqual(dict(rows["105-01"])["obsoletes"], "101-01 102-01")
        self.assertEqual(sorted(dict(rows["105-01"])["pkgs"].split(", ")),
                         ["SUNWa.2 1.2", "SUNWb.2 2.0", "SUNWc.2"])
        self.assertEqual(rows["106-02"], [("patchid", "106-02"), ("obsoletes", "101-01, 102-01"), ("pkgs", "SUNWe")])
        # Nothing after "Obsoletes: ": no obsoletes argument at all.
        self.assertEqual([n for n, _ in rows["107-01"]], ["patchid", "pkgs"])
        self.assertEqual(sorted(dict(rows["107-01"])["pkgs"].split(", ")), ["SUNWe", "SUNWf"])

    def test_no_patches(self):
        run = adm_in_host("enum_patches", files=package_db({"SUNWg": "PKG=SUNWg\n", ".hidden": None}))
        self.assertEqual((run.exit, run.rows, run.error), (0, [], None))

    def test_unreadable_database(self):
        run = adm_in_host("enum_patches", files={"/var/sadm": {"dir": True}, PKG: None})
        self.assertEqual((run.exit, run.cleanup), (1, 1))
        self.assertEqual(run.error, (39, message(CAT, 39, "enum_patches", "opendir", os.strerror(errno.ENOENT))))
        run = adm_in_host("enum_patches", files=package_db({"SUNWh": None}))
        self.assertEqual(run.error, (39, message(CAT, 39, "enum_patches", "get_env_var(SUNWh, VELT_PATCHID)",
                                                 os.strerror(errno.ENOENT))))


class EnumInstallProfilesTest(unittest.TestCase):
    FILES = {"/profiles": {"dir": True}, "/profiles/eng": file("install_type initial_install\n"),
             "/profiles/.hidden": file("x\n"), "/profiles/sub": {"dir": True},
             "/profiles/sub/inner": file("x\n")}

    def test_regular_files_on_the_profile_server(self):
        run = adm_in_host("enum_install_profiles", "profile_server=psrv", "profile_dir=/profiles",
                          files=self.FILES, hostname="psrv")
        self.assertEqual((run.exit, run.error), (0, None), run.stderr)
        self.assertEqual(sorted(run.rows), [[("profile", ".hidden")], [("profile", "eng")]])
        run = adm_in_host("enum_install_profiles", "profile_server=psrv", "profile_dir=/nowhere", hostname="psrv")
        self.assertEqual((run.exit, run.rows), (0, []))

    def test_other_host_ends_without_error(self):
        run = adm_in_host("enum_install_profiles", "profile_server=PSRV", "profile_dir=/profiles",
                          files=self.FILES, hostname="psrv")
        self.assertEqual((run.exit, run.rows, run.error, run.cleanup), (1, [], None, 1))

    def test_missing_arguments(self):
        for args, name in ((["profile_dir=/profiles"], "profile_server"),
                           (["profile_server=psrv", "profile_dir="], "profile_dir")):
            run = adm_in_host("enum_install_profiles", *args, hostname="psrv")
            self.assertEqual((run.exit, run.cleanup), (1, 1))
            self.assertEqual(run.error, (1, message(CAT, 1, "psrv.enum_install_profiles", name)))


if __name__ == "__main__":
    unittest.main()
