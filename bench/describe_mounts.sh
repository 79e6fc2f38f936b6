#!/usr/bin/env bash
# Wall time of `adm run describe_mounts` on a vfstab of 100,000 lines
# against awk printing the same seven columns of the same file as
# name=value lines, side by side in one hyperfine run; prints the ratio of
# the medians.
# usage: bench/describe_mounts.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/vfstab" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("#device\tdevice\tmount\tFS\tfsck\tmount\tmount\n")
    for i in range(100000):
        if i % 10 == 9:
            f.write("srv%d:/export/home%d - /home/h%d nfs - yes rw,bg\n" % (i, i, i))
        else:
            f.write("/dev/dsk/c0t%dd0s%d\t/dev/rdsk/c0t%dd0s%d\t/export/fs%d\tufs\t2\tyes\t-\n" % (i, i % 8, i, i % 8, i))
PY
cat > "$work/columns.awk" <<'AWK'
BEGIN { split("resource fsckdev mountpt fstype fsckpass automount options", name, " ") }
/^[ \t]*#/ || NF == 0 { next }
{ for (i = 1; i <= NF && i <= 7; i++) print name[i] "=" ($i == "-" ? "" : $i); print "" }
AWK
hyperfine -N --warmup 2 --min-runs 15 --export-json "$work/out.json" --output=pipe \
  "$build/bin/adm run describe_mounts takeeffect=bootonly vfstab=$work/vfstab" \
  "awk -f $work/columns.awk $work/vfstab" >&2
"$(dirname "$0")/ratio.py" "$work/out.json" "adm run describe_mounts" "awk"
