"""A server with a prepared client tree, for the client root methods."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
from harness import adm_in_host, file, message  # noqa: E402,F401

CAT = "system_msgs"
ROOT = "/export/root/c1"

VFSTAB_HEADER = "#device\t\tdevice\t\tmount\tFS\tfsck\tmount\tmount\n#to mount\tto fsck\t\tpoint\ttype\tpass\tat boot\toptions\n"
OLD_VFSTAB = VFSTAB_HEADER + "/dev/dsk/c0d0s0\t/dev/rdsk/c0d0s0\t/\tufs\t1\tno\t-\n# kept too\n"


def dirs(*paths):
    return {p: {"dir": True} for p in paths}


def client_tree(root=ROOT, **extra):
    """The files of a client root as the install tools leave it, and of the
    server around it; EXTRA entries are added last."""
    files = dirs("/export/exec", "/export/exec/kvm", "/export/share", "/export/swap", "/export/dump",
                 "/export/profiles", root, root + "/etc", root + "/etc/inet", root + "/var",
                 root + "/var/spool/cron/crontabs")
    files.update({
        # Name lookups read the host table only, whatever this machine uses.
        "/etc/nsswitch.conf": file("passwd: files\ngroup: files\nhosts: files\n"),
        "/etc/hosts": file("127.0.0.1\tlocalhost\n10.9.0.1\tsrv-if0\n"),
        root + "/etc/vfstab": file(OLD_VFSTAB),
        root + "/etc/inet/hosts": file("# client host table\n127.0.0.1\tlocalhost\n10.9.0.5\told-name\n"),
        "/export/profiles/p1": file("install_type initial_install\n"),
        "/export/swap/c1": file(""),
        "/export/dump/c1": file(""),
    })
    files.update(extra)
    return files


def tab(*rows):
    """Table lines, one per row."""
    return "".join(r + "\n" for r in rows)
