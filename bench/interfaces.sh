#!/usr/bin/env bash
# Wall time of `adm run enum_interfaces` against `ip -o addr show` on a test
# host with 500 and with 1,000 veth interfaces, each up with an IPv4
# address (IPv6 is off, so both list the same addresses), side by side in
# one hyperfine run per size. Prints the medians, their ratio, and how each
# grows from 500 to 1,000 interfaces.
# usage: bench/interfaces.sh [BUILD_DIR]   (as root)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = --inner ]; then
  n=$2 adm=$3
  sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  batch=$(mktemp)
  for ((i = 0; i < n / 2; i++)); do
    a=$((i / 250)) b=$((i % 250 + 1))
    echo "link add bv$i type veth peer name bp$i"
    echo "addr add 10.$a.$b.1/24 dev bv$i"
    echo "addr add 10.$((a + 100)).$b.1/24 dev bp$i"
    echo "link set bv$i up"
    echo "link set bp$i up"
  done > "$batch"
  ip -batch "$batch"
  listed=$("$adm" run enum_interfaces | grep -c '^net_if=')
  [ "$listed" -eq $((n + 1)) ] || { echo "enum_interfaces listed $listed interfaces, not $((n + 1))" >&2; exit 1; }
  out=$(mktemp)
  hyperfine -N --warmup 5 --min-runs 40 --export-json "$out" "$adm run enum_interfaces" "ip -o addr show" >&2
  cat "$out"
  exit 0
fi

build=$(realpath "${1:-$top/build}")
bind=()
case "$build/" in "$top"/*) ;; *) bind=(--bind "$build") ;; esac
results=()
for n in 500 1000; do
  f=$(mktemp)
  "$top/tests/hosts/testhost" "${bind[@]}" -- "$top/bench/interfaces.sh" --inner "$n" "$build/bin/adm" > "$f"
  results+=("$n=$f")
done
python3 - "${results[@]}" <<'PY'
import json, sys
med = {}
for arg in sys.argv[1:]:
    n, path = arg.split("=", 1)
    r = {("adm" if "enum_interfaces" in x["command"] else "ip"): x["median"] for x in json.load(open(path))["results"]}
    med[int(n)] = r
    print(f"{n} interfaces: median adm run enum_interfaces {r['adm']*1e3:.3f} ms, ip -o addr show {r['ip']*1e3:.3f} ms, "
          f"ratio {r['adm']/r['ip']:.2f}")
for tool in ("adm", "ip"):
    print(f"{tool}: 1000/500 interfaces time ratio {med[1000][tool]/med[500][tool]:.2f}")
PY
rm -f "${results[@]#*=}"
