#!/usr/bin/env python3
"""A scripted data-link driver, run inside a test host.

Listens on a SOCK_SEQPACKET socket at the device path, runs a command (the
method), and answers each control message it receives with the next reply
of the script: bytes given in hexadecimal, "silent" (never answer, keep the
connection), or "hangup" (close the connection). With "listen": false the
socket exists but nobody accepts. Prints one JSON object: the command's
exit status and outputs, and the requests received, in hexadecimal.
"""
import json
import os
import socket
import subprocess
import sys


def main():
    req = json.loads(sys.argv[1])
    path = req["device"]
    srv = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    srv.bind(path)
    if req.get("listen", True):
        srv.listen(1)
    else:
        srv.close()
    proc = subprocess.Popen(req["argv"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=dict(os.environ, **req.get("env", {})))
    requests = []
    conn = None
    if req.get("listen", True):
        srv.settimeout(5)
        try:
            conn, _ = srv.accept()
        except socket.timeout:
            conn = None
    if conn:
        conn.settimeout(30)
        for reply in req["replies"]:
            try:
                data = conn.recv(65536)
            except socket.timeout:
                break
            if not data:
                break
            requests.append(data.hex())
            if reply == "silent":
                break
            if reply == "hangup":
                conn.close()
                conn = None
                break
            conn.send(bytes.fromhex(reply))
    out, err = proc.communicate(timeout=60)
    print(json.dumps({"exit": proc.returncode, "stdout": out.decode("utf-8", "surrogateescape"),
                      "stderr": err.decode("utf-8", "surrogateescape"), "requests": requests}))


if __name__ == "__main__":
    main()
