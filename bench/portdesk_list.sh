#!/usr/bin/env bash
# portdesk's list refresh for 1,000 and 2,000 ports against
# `adm run enum_modem_ports` alone, in a test host with ports of its own and
# a display of its own. Prints medians and their ratio.
# usage: bench/portdesk_list.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")
opts=(--private-dev)
case "$build/" in "$top"/*) ;; *) opts+=(--bind "$build") ;; esac
exec "$top/tests/hosts/testhost" "${opts[@]}" -- "$top/tests/portdesk/in_xhost.sh" \
  "$build/bin/portdesk_bench" "$build/bin/adm" "${2:-15}"
