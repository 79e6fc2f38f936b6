"""Test harness: runs methods through build/bin/adm inside fresh test hosts.

Tests run a method in a host of its own with adm_in_host(), or several
commands in one host with a HostSession, and check the result's rows, error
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
HOSTCTL = os.path.join(TOP, "tests", "hosts", "hostctl.py")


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


def adm_argv(method, *args, json_output=True, adm_class=None):
    """The command line of `adm run` for METHOD with ARGS."""
    argv = [ADM, "run"] + (["--json"] if json_output else []) + (["--class", adm_class] if adm_class else [])
    return argv + [method] + list(args)


def host_options(hostname="testhost", domain=None, veths=(), host_opts=(), private_dev=False):
    """The testhost options for a host of that name, domain and veths."""
    opts = ["--hostname", hostname] + (["--domain", domain] if domain else []) + list(host_opts)
    opts += ["--private-dev"] if private_dev else []
    for v in veths:
        opts += ["--veth", v]
    if not os.path.realpath(BUILD).startswith(os.path.realpath(TOP) + os.sep):
        opts += ["--bind", BUILD]
    return opts


def adm_in_host(method, *args, **opts):
    """Runs `adm run [--json] METHOD ARGS...` in a new test host.

    files: {path: {"content": text, "mode": "644"} | {"dir": True} |
    {"symlink": target} | {"chr": [major, minor]} | None}, each entry with
    optional "mode", "owner" ([uid, gid]), "uid" and "gid", written before
    the run in their order, missing parents made (None removes the path);
    readonly: paths made read-only after that; read: files reported
    afterwards; tmpfs: {path: size} file systems mounted first; veths:
    testhost --veth values ("NAME=ADDR/LEN"); host_opts: further testhost
    options; setup: commands (argument vectors) run in the test host before
    the method; after: commands run after it, whose outputs are the result's
    `after` list; private_dev: the test host gets a /dev of its own, where
    device nodes can be made."""
    return _run_in_host([(method,) + args], **opts)[0]


def adm_steps_in_host(steps, **opts):
    """Runs each (METHOD, ARG...) of STEPS in turn in one new test host, with
    the options of adm_in_host; one HostRun per step, its files read right
    after it."""
    return _run_in_host(steps, **opts)


def _run_in_host(steps, files=None, readonly=(), read=(), hostname="testhost", domain=None,
                 drop_caps=(), env=None, json_output=True, adm_class=None, tmpfs=None, veths=(),
                 host_opts=(), setup=(), after=(), private_dev=False):
    argvs = [adm_argv(method, *args, json_output=json_output, adm_class=adm_class) for method, *args in steps]
    req = {"files": files or {}, "readonly": list(readonly), "read": list(read), "argv": argvs[0],
           "drop_caps": list(drop_caps), "env": env or {}, "tmpfs": tmpfs or {},
           "setup": [list(c) for c in setup], "after": [list(c) for c in after]}
    if len(argvs) > 1:
        req["argvs"] = argvs
    host_opts = host_options(hostname, domain, veths, host_opts, private_dev)
    # The request goes over standard input: files it carries may be larger
    # than one command-line argument can be.
    proc = subprocess.run([TESTHOST] + host_opts + ["--", "python3", INHOST, "-"],
                          input=json.dumps(req).encode(), capture_output=True, cwd="/")
    if proc.returncode != 0:
        raise RuntimeError("test host failed: " + proc.stderr.decode(errors="replace"))
    report = json.loads(proc.stdout)
    if "steps" not in report:
        return [HostRun(report)]
    common = {k: report[k] for k in ("hostname", "domainname", "mounts", "after") if k in report}
    return [HostRun(dict(step, **common)) for step in report["steps"]]


class HostSession:
    """One test host that lives for several commands (daemons started in it
    keep running between them), served by hostctl.py; closed by close() or
    at the end of a with block, which ends everything that runs in it."""

    def __init__(self, hostname="testhost", domain=None, veths=(), host_opts=(), private_dev=False):
        self.proc = subprocess.Popen([TESTHOST] + host_options(hostname, domain, veths, host_opts, private_dev) +
                                     ["--", "python3", HOSTCTL], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, cwd="/")

    def request(self, req):
        """Sends one hostctl.py request and returns its answer."""
        self.proc.stdin.write(json.dumps(req) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("test host session ended")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError("test host: " + answer["error"])
        return answer

    def run(self, argv, env=None):
        """Runs the command ARGV in the host and waits for it."""
        answer = self.request({"argv": list(argv), "env": env or {}})
        return HostRun(dict(answer, hostname=None, domainname=None, files={}))

    def adm(self, method, *args, json_output=True, adm_class=None, env=None):
        return self.run(adm_argv(method, *args, json_output=json_output, adm_class=adm_class), env)

    def close(self):
        if self.proc.stdin:
            self.proc.stdin.close()
        self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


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
