#!/usr/bin/env python3
"""Remote runs over ssh between test hosts, timed with hyperfine on the
caller h1: `adm run --host h2 query_nodename` against `ssh h2 true` with the
same connection settings (one master connection per host, reused), and the
same method on three hosts at once against one host. Prints the medians
and their ratios. Needs root and a build tree (default build/).

usage: bench/remote.py [BUILD_DIR]
"""
import json
import os
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if len(sys.argv) > 1:
    os.environ["ADM_BUILD"] = os.path.abspath(sys.argv[1])
sys.path.insert(0, os.path.join(top, "tests", "hosts"))
from network import Network  # noqa: E402

SSH = "ssh -o BatchMode=yes -o ControlMaster=auto -o ControlPath=/tmp/adm-0/ssh-%C -o ControlPersist=60"


def medians(net, *commands):
    r = net.run("h1", ["hyperfine", "-N", "--warmup", "5", "--runs", "60", "--export-json", "/tmp/bench.json",
                       *commands])
    if r.exit != 0:
        sys.exit(r.stderr)
    out = net.run("h1", ["cat", "/tmp/bench.json"]).stdout
    return [x["median"] for x in json.loads(out)["results"]]


def main():
    with Network(["h1", "h2", "h3", "h4"], sshd=True) as net:
        adm, ssh = medians(net, "adm run --host h2 query_nodename", SSH + " h2 true")
        one, three = medians(net, "adm run --host h2 query_nodename",
                             "adm run --hosts h2,h3,h4 query_nodename")
    print(f"remote adm run: {adm * 1e3:.2f} ms, ssh true: {ssh * 1e3:.2f} ms, ratio {adm / ssh:.2f} (target <= 2)")
    print(f"3 hosts at once: {three * 1e3:.2f} ms, one host: {one * 1e3:.2f} ms, ratio {three / one:.2f} "
          "(target < 1.5)")


if __name__ == "__main__":
    main()
