#!/usr/bin/env bash
# Wall time of `adm run enum_modem_ports` against `cat` of the port monitor
# tables it reads, side by side in one hyperfine run per size, on a test
# host with N ports under /dev/term and a service on every second one;
# prints the ratio of the medians for each size, also for the run with the
# class named (as a caller that runs the method through the framework
# names it), which spares adm the search of every class.
# usage: bench/modem_ports.sh [BUILD_DIR] [SIZES...]   (default sizes 1000 2000)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")
shift || true
sizes=("${@:-1000}")
[ $# -gt 0 ] || sizes=(1000 2000)
bind=()
case "$build/" in "$top"/*) ;; *) bind=(--bind "$build") ;; esac

for n in "${sizes[@]}"; do
  "$top/tests/hosts/testhost" --private-dev "${bind[@]}" -- bash -c '
    set -euo pipefail
    n=$1 adm=$2/bin/adm
    mkdir -p /dev/term /etc/saf/ttymon0
    printf "9600:9600 hupcl:9600 sane hupcl::9600\n" > /etc/ttydefs
    printf "# VERSION=1\nttymon0:ttymon::0:/usr/lib/saf/ttymon\t#\n" > /etc/saf/_sactab
    {
      echo "# VERSION=1"
      for ((i = 0; i < n; i++)); do
        mknod "/dev/term/$i" c 240 $((i % 256))
        if ((i % 2 == 0)); then
          printf "t%d:u:root:reserved:reserved:reserved:/dev/term/%d:::/usr/bin/login::9600:ldterm,ttcompat:login\\: ::vt100:n:#port %d\n" "$i" "$i" "$i"
        fi
      done
    } > /etc/saf/ttymon0/_pmtab
    rows=$("$adm" run enum_modem_ports | grep -c "^port=")
    [ "$rows" = "$n" ] || { echo "listed $rows ports of $n" >&2; exit 1; }
    hyperfine -N --warmup 10 --min-runs 100 --export-json /tmp/enum.json \
      "$adm run enum_modem_ports" "$adm run --class modem enum_modem_ports" \
      "cat /etc/saf/_sactab /etc/saf/ttymon0/_pmtab" >&2
    python3 - "$n" /tmp/enum.json <<'"'PY'"'
import json, sys
n, res = sys.argv[1], json.load(open(sys.argv[2]))["results"]
adm, named, peer = (r["median"] for r in res)
print(f"{n} ports: median adm run enum_modem_ports {adm*1e3:.3f} ms (ratio {adm/peer:.2f}), "
      f"with --class modem {named*1e3:.3f} ms (ratio {named/peer:.2f}), cat of the tables {peer*1e3:.3f} ms")
PY
  ' bench "$n" "$build"
done
