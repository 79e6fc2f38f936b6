#!/usr/bin/env python3
"""Runs one adm command inside a test host and reports what happened.

Reads a request (JSON) from its one argument, or from standard input when
that is "-": small file systems to mount (tmpfs of a given size), files to
write first (regular files, directories, symbolic links or character
devices, with their mode and owner; missing parent directories are made),
commands to run first (argument vectors that must succeed), paths to make
read-only, the adm command line (or several, "argvs", run in turn),
capabilities to drop from it, its environment additions, commands to run
afterwards (their standard output is reported), and the files to read back.
Prints one JSON object: the command's exit status, standard output and
error, the running node and domain names, each file asked for (content,
mode, owner, type or kind, a link's target, a device's numbers, and the
names of any other entries in its directory), and the mount points left
afterwards; with several commands, "steps" holds the exit status, outputs
and files of each, files read right after it.
"""
import json
import os
import stat
import subprocess
import sys


def write_files(files):
    for path, entry in files.items():
        if entry is None:
            if os.path.isdir(path) and not os.path.islink(path):
                os.rmdir(path)
            elif os.path.lexists(path):
                os.unlink(path)
            continue
        parent = os.path.dirname(path)
        if parent:
            os.makedirs(parent, exist_ok=True)
        if entry.get("dir"):
            if os.path.lexists(path) and not os.path.isdir(path):
                os.unlink(path)
            os.makedirs(path, exist_ok=True)
        elif "symlink" in entry:
            if os.path.lexists(path):
                os.unlink(path)
            os.symlink(entry["symlink"].encode("utf-8", "surrogateescape"), path)
        elif "chr" in entry:
            if os.path.lexists(path):
                os.unlink(path)
            os.mknod(path, stat.S_IFCHR | 0o600, os.makedev(*entry["chr"]))
        else:
            with open(path, "wb") as f:
                f.write(entry["content"].encode("utf-8", "surrogateescape"))
        # Owner before mode: a change of owner clears set-id bits.
        if "owner" in entry:
            os.lchown(path, *entry["owner"])
        if "uid" in entry or "gid" in entry:
            os.lchown(path, entry.get("uid", -1), entry.get("gid", -1))
        if "mode" in entry and "symlink" not in entry:
            os.chmod(path, int(entry["mode"], 8))
        elif "content" in entry:
            os.chmod(path, 0o644)


def read_file(path):
    if not os.path.lexists(path):
        return None
    st = os.lstat(path)
    entry = {"mode": oct(st.st_mode & 0o7777)[2:], "siblings": sorted(os.listdir(os.path.dirname(path))),
             "uid": st.st_uid, "gid": st.st_gid, "owner": [st.st_uid, st.st_gid],
             "type": ("link" if stat.S_ISLNK(st.st_mode) else "dir" if stat.S_ISDIR(st.st_mode)
                      else "chr" if stat.S_ISCHR(st.st_mode) else "file")}
    entry["kind"] = stat.filemode(st.st_mode)[0]  # "-" file, "d", "l" link, "p" FIFO, "c", "b" device
    if stat.S_ISLNK(st.st_mode):
        entry["link"] = entry["target"] = os.readlink(path)
    if stat.S_ISCHR(st.st_mode) or stat.S_ISBLK(st.st_mode):
        entry["rdev"] = [os.major(st.st_rdev), os.minor(st.st_rdev)]
    if os.path.isfile(path):
        with open(path, "rb") as f:
            entry["content"] = f.read().decode("utf-8", "surrogateescape")
    return entry


def mount_points():
    with open("/proc/self/mounts") as f:
        return [line.split()[1].encode().decode("unicode_escape") for line in f]


def running(name):
    with open("/proc/sys/kernel/" + name) as f:
        return f.read().rstrip("\n")


def main():
    req = json.loads(sys.stdin.read() if sys.argv[1] == "-" else sys.argv[1])
    for path, size in req.get("tmpfs", {}).items():
        os.makedirs(path, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", path], check=True)
    write_files(req.get("files", {}))
    for cmd in req.get("setup", []):
        subprocess.run(cmd, check=True)
    for path in req.get("readonly", []):
        subprocess.run(["mount", "--bind", path, path], check=True)
        subprocess.run(["mount", "-o", "remount,bind,ro", path], check=True)
    env = dict(os.environ)
    env.update(req.get("env", {}))
    steps = []
    for argv in req.get("argvs") or [req["argv"]]:
        argv = [a.encode("utf-8", "surrogateescape") for a in argv]
        if req.get("drop_caps"):
            caps = ",".join("-" + c for c in req["drop_caps"])
            argv = [b"setpriv", b"--inh-caps=" + caps.encode(), b"--bounding-set=" + caps.encode(), b"--"] + argv
        proc = subprocess.run(argv, capture_output=True, env=env)
        steps.append({
            "exit": proc.returncode,
            "stdout": proc.stdout.decode("utf-8", "surrogateescape"),
            "stderr": proc.stderr.decode("utf-8", "surrogateescape"),
            "files": {p: read_file(p) for p in req.get("read", [])},
        })
    after = [subprocess.run(cmd, capture_output=True).stdout.decode("utf-8", "surrogateescape")
             for cmd in req.get("after", [])]
    report = dict(steps[-1])
    report.update({"hostname": running("hostname"), "domainname": running("domainname"),
                   "mounts": mount_points(), "after": after})
    if req.get("argvs"):
        report["steps"] = steps
    print(json.dumps(report))


if __name__ == "__main__":
    main()
