#!/usr/bin/env python3
"""The first process of a test host on a network: runs the commands it is
sent and keeps the host alive until its input ends.

Each input line is a JSON request; each gets one JSON line back:
  {"files": {path: {"content", "mode"} | {"link": target}}}   writes files
  {"argv": [...], "env": {...}, "input": text, "background": bool}
      runs a command; a background one is started and left running
      (answer: {"pid"}), the others are waited for (answer: exit status,
      standard output and error)
  {"wait_port": [address, port]}   waits up to 10 s until the port accepts
Text travels as UTF-8 with surrogate escapes, so any byte survives.
"""
import json
import os
import socket
import subprocess
import sys
import time


def enc(text):
    return text.encode("utf-8", "surrogateescape")


def dec(data):
    return data.decode("utf-8", "surrogateescape")


def write_files(files):
    for path, entry in files.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if os.path.lexists(path):
            os.unlink(path)
        if "link" in entry:
            os.symlink(entry["link"], path)
            continue
        with open(path, "wb") as f:
            f.write(enc(entry["content"]))
        os.chmod(path, int(entry.get("mode", "644"), 8))


def wait_port(address, port):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection((address, port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def handle(req):
    if "files" in req:
        write_files(req["files"])
        return {"ok": True}
    if "wait_port" in req:
        return {"ok": wait_port(*req["wait_port"])}
    env = dict(os.environ)
    env.update(req.get("env", {}))
    argv = [enc(a) for a in req["argv"]]
    if req.get("background"):
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        return {"pid": proc.pid}
    proc = subprocess.run(argv, env=env, input=enc(req.get("input", "")), capture_output=True)
    return {"exit": proc.returncode, "stdout": dec(proc.stdout), "stderr": dec(proc.stderr)}


def main():
    for line in sys.stdin:
        try:
            answer = handle(json.loads(line))
        except Exception as e:  # the test gets the reason, the host lives on
            answer = {"error": repr(e)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
