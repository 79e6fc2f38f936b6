#!/usr/bin/env bash
# Wall time of `adm run enum_printers` against `lpstat -p` on the same
# private scheduler holding 200 queues, side by side in one hyperfine run
# inside a test host; prints the ratio of the medians.
# usage: bench/printers.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")

if [ "${BENCH_IN_HOST:-}" != 1 ]; then
  binds=()
  case "$build/" in "$top"/*) ;; *) binds=(--bind "$build") ;; esac
  exec env BENCH_IN_HOST=1 "$top/tests/hosts/testhost" "${binds[@]}" -- "$0" "$build"
fi

"$top/tests/printer/start_cupsd" /tmp/cups
export CUPS_SERVER=/tmp/cups/cups.sock
for i in $(seq 1 200); do
  "$build/bin/adm" run create_local_printer "printer_name=queue$i" port=file:/dev/null \
    "description=Queue $i on floor $((i % 7))"
done
[ "$("$build/bin/adm" run --json enum_printers | grep -o '"printer_name"' | wc -l)" -eq 200 ]
[ "$(lpstat -p | grep -c '^printer ')" -eq 200 ]

out=/tmp/bench.json
hyperfine -N --warmup 10 --min-runs 100 --export-json "$out" \
  "$build/bin/adm run enum_printers" "lpstat -p" >&2
"$(dirname "$0")/ratio.py" "$out" "adm run enum_printers" "lpstat -p"
