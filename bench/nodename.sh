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
"$(dirname "$0")/ratio.py" "$out" "adm run query_nodename" "hostname"
