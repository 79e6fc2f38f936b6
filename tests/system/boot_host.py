#!/usr/bin/env python3
"""Runs probe_server_state inside a test host with its real peers.

Reads a request (JSON) from its one argument: files to write, commands to
run first, the adm command line. Prints one JSON object: the adm run's
exit status, standard output and error, how long it took, the processes
running afterwards (command name and arguments), and the files asked for.
"""
import json
import os
import subprocess
import sys
import time


def processes():
    out = []
    for pid in sorted(int(p) for p in os.listdir("/proc") if p.isdigit()):
        try:
            with open("/proc/%d/comm" % pid) as f:
                comm = f.read().strip()
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                args = [a.decode() for a in f.read().split(b"\0") if a]
        except OSError:
            continue
        out.append([comm, args])
    return out


def main():
    req = json.loads(sys.argv[1])
    for path, content in req.get("files", {}).items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(content)
    for cmd in req.get("setup", []):
        subprocess.run(cmd, check=True)
    start = time.monotonic()
    proc = subprocess.run(req["argv"], capture_output=True, text=True)
    elapsed = time.monotonic() - start
    report = {"exit": proc.returncode, "stdout": proc.stdout, "stderr": proc.stderr, "elapsed": elapsed,
              "processes": processes(), "files": {}, "exists": {}}
    for path in req.get("read", []):
        report["exists"][path] = os.path.lexists(path)
        if os.path.isfile(path):
            with open(path) as f:
                report["files"][path] = f.read()
    print(json.dumps(report))


if __name__ == "__main__":
    main()
