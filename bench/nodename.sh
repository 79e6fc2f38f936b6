#!/usr/bin/env bash
# Wall time of `adm run query_nodename` against the `hostname` command, side
# by side in one hyperfine run; prints the ratio of the medians.
# usage: bench/nodename.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
hyperfine -N --warmup 20 --min-runs 300 --export-json "$out" \
  "$build/bin/adm run query_nodename" "hostname" >&2
python3 - "$out" <<'PY'
import json, sys
r = {x["command"].split()[-1]: x for x in json.load(open(sys.argv[1]))["results"]}
adm, peer = r["query_nodename"]["median"], r["hostname"]["median"]
print(f"median adm run query_nodename: {adm*1e3:.3f} ms, hostname: {peer*1e3:.3f} ms, ratio {adm/peer:.2f}")
PY
