#!/usr/bin/env bash
# Wall time of `adm run enum_patches` on package databases of 5,000
# packages with 1,000 patches and 10,000 packages with 2,000 patches, built
# in a test host at /var/sadm/pkg; prints both medians and their ratio: a
# listing that grows linearly takes about twice as long on the larger one.
# Needs root (test hosts).
# usage: bench/enum_patches.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
binds=()
case "$(realpath "$build")" in "$top"/*) ;; *) binds=(--bind "$build") ;; esac
"$top/tests/hosts/testhost" "${binds[@]}" -- bash -s "$build" <<'INNER'
set -euo pipefail
build=$1
gen() {  # gen DIR PACKAGES PATCHES
  python3 - "$@" <<'PY'
import os, sys
root, packages, patches = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
instances = patches // 4          # patches made of patch package instances
listed = patches - instances      # patches named in packages' PATCHLISTs
for i in range(packages):
    d = os.path.join(root, "PKG%05d" % i)
    os.makedirs(d)
    lines = ["PKG=PKG%05d" % i, "NAME=package %d" % i, "VERSION=1.%d" % (i % 10), "ARCH=i386"]
    if i % 5 == 0:
        lines.append("VELT_PATCHID=1%05d-01" % ((i // 5) % instances))
        lines.append("VELT_OBSOLETES=100001-01 100002-01")
    ids = ["2%05d-01" % (i % listed), "2%05d-01" % ((i * 7 + 3) % listed)]
    lines.append("PATCHLIST=" + " ".join(ids))
    for p in ids:
        lines.append("PATCH_INFO_%s=Installed: Sun Dec 20 From: srv Obsoletes: 100003-01 100004-02" % p)
    with open(os.path.join(d, "pkginfo"), "w") as f:
        f.write("\n".join(lines) + "\n")
PY
}
mkdir -p /var/sadm /tmp/small /tmp/large
gen /tmp/small 5000 1000
gen /tmp/large 10000 2000
out=$(mktemp)
hyperfine -N --warmup 2 --min-runs 10 --export-json "$out" --output=pipe \
  --prepare "ln -sfn /tmp/small /var/sadm/pkg" -n small "$build/bin/adm run enum_patches" \
  --prepare "ln -sfn /tmp/large /var/sadm/pkg" -n large "$build/bin/adm run enum_patches" >&2
ln -sfn /tmp/large /var/sadm/pkg
rows=$("$build/bin/adm" run --json enum_patches | python3 -c "import json,sys; print(len(json.load(sys.stdin)['rows']))")
python3 - "$out" "$rows" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
s, l = r["small"], r["large"]
print(f"median enum_patches: 5,000 packages {s*1e3:.1f} ms, 10,000 packages {l*1e3:.1f} ms "
      f"({sys.argv[2]} rows), ratio {l/s:.2f} (2.00 is linear)")
PY
INNER
