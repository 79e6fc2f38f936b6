"""Test harness: runs methods through build/bin/adm inside fresh test hosts.

Tests build a request with adm_in_host() and check the result's rows, error
code and message, cleanliness, exit status and the files left behind.
Expected message texts are built from the catalogue data files, so a test
checks which arguments a message received and in which order.
"""
import json
import os
import re
import subprocess

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("ADM_BUILD", os.path.join(TOP, "build"))
ADM = os.path.join(BUILD, "bin", "adm")
TESTHOST = os.path.join(TOP, "tests", "hosts", "testhost")
INHOST = os.path.join(TOP, "tests", "hosts", "inhost.py")


class HostRun:
    """What one adm run inside a test host left behind."""

    def __init__(self, report):
        self.exit = report["exit"]
        self.stdout = report["stdout"]
        self.stderr = report["stderr"]
        self.hostname = report["hostname"]
        self.domainname = report["domainname"]
        self.files = report["files"]
        self.mounts = report.get("mounts", [])
        self.after = report.get("after", [])
        self.json = json.loads(self.stdout) if self.stdout.startswith("{") else None

    @property
    def rows(self):
        return [[(a["name"], a["value"]) for a in row] for row in self.json["rows"]]

    @property
    def error(self):
        e = self.json["error"]
        return None if e is None else (e["code"], e["message"])

    @property
    def cleanup(self):
        return self.json["cleanup"]

    def content(self, path):
        f = self.files.get(path)
        return None if f is None else f.get("content")


def adm_in_host(method, *args, **opts):
    """Runs `adm run [--json] METHOD ARGS...` in a new test host.

    files: {path: {"content": text, "mode": "644"} | {"dir": True} |
    {"symlink": target} | {"chr": [major, minor]} | None}, each entry with
    an optional "mode" and "owner" ([uid, gid]), written before the run in
    their order, missing parent directories made first (None removes the
    path); readonly: paths made read-only after that; read: files reported
    afterwards; tmpfs: {path: size} file systems mounted first; veths:
    testhost --veth values ("NAME=ADDR/LEN"); host_opts: further testhost
    options; private_dev: the test host has a /dev of its own, where device
    nodes can be made; setup: commands (argument vectors) run in the test
    host before the method; after: commands run after it, whose outputs are
    the result's `after` list."""
    return _run_in_host([(method,) + args], **opts)[0]


def adm_steps_in_host(steps, **opts):
    """Runs each (METHOD, ARG...) of STEPS in turn in one new test host, with
    the options of adm_in_host; one HostRun per step, its files read right
    after it."""
    return _run_in_host(steps, **opts)


def _run_in_host(steps, files=None, readonly=(), read=(), hostname="testhost", domain=None,
                 drop_caps=(), env=None, json_output=True, adm_class=None, tmpfs=None, veths=(), host_opts=(),
                 private_dev=False, setup=(), after=()):
    argvs = []
    for method, *args in steps:
        argv = [ADM, "run"] + (["--json"] if json_output else []) + (["--class", adm_class] if adm_class else [])
        argvs.append(argv + [method] + list(args))
    req = {"files": files or {}, "readonly": list(readonly), "read": list(read), "argv": argvs[0],
           "drop_caps": list(drop_caps), "env": env or {}, "tmpfs": tmpfs or {},
           "setup": [list(c) for c in setup], "after": [list(c) for c in after]}
    if len(argvs) > 1:
        req["argvs"] = argvs
    host_opts = ["--hostname", hostname] + (["--domain", domain] if domain else []) + list(host_opts)
    host_opts += ["--private-dev"] if private_dev else []
    for v in veths:
        host_opts += ["--veth", v]
    if not os.path.realpath(BUILD).startswith(os.path.realpath(TOP) + os.sep):
        host_opts += ["--bind", BUILD]
    # The request goes over standard input: files it carries may be larger
    # than one command-line argument can be.
    proc = subprocess.run([TESTHOST] + host_opts + ["--", "python3", INHOST, "-"],
                          input=json.dumps(req).encode(), capture_output=True, cwd="/")
    if proc.returncode != 0:
        raise RuntimeError("test host failed: " + proc.stderr.decode(errors="replace"))
    report = json.loads(proc.stdout)
    if "steps" not in report:
        return [HostRun(report)]
    common = {k: report[k] for k in ("hostname", "domainname", "mounts", "after")}
    return [HostRun(dict(step, **common)) for step in report["steps"]]


def file(content, mode="644", owner=None):
    """A file entry; OWNER is a (uid, gid) pair."""
    entry = {"content": content, "mode": mode}
    if owner is not None:
        entry["owner"] = list(owner)
    return entry


def binary_file(data, mode="755", owner=None):
    """A file entry holding the bytes DATA."""
    return file(data.decode("utf-8", "surrogateescape"), mode, owner)


_catalogs = {}


def catalog_text(domain, n):
    """English text of message N of DOMAIN, from its data file."""
    if domain not in _catalogs:
        texts, current = {}, None
        with open(os.path.join(TOP, "catalogs", domain + ".msgs"), encoding="utf-8") as f:
            for line in f:
                if line.startswith("@"):
                    current = int(line[1:])
                elif line.startswith("text:"):
                    texts[current] = line[len("text:"):].strip()
        _catalogs[domain] = texts
    return _catalogs[domain][n]


def format_message(text, *args):
    """TEXT with its positional conversions replaced by ARGS."""
    def conv(m):
        if m.group(0) == "%%":
            return "%"
        return str(args[int(m.group(1)) - 1])
    return re.sub(r"%%|%(\d+)\$[sd]", conv, text)


def message(domain, n, *args):
    return format_message(catalog_text(domain, n), *args)
