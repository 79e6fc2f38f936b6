#!/bin/bash
# Runs inside a test host: installs the package $1, uses it as an
# administrator would, and purges it again. Each check prints one line
# "NAME: RESULT"; the test compares them.
deb=$1
set -u
export DEBIAN_FRONTEND=noninteractive PATH=/usr/sbin:/usr/bin:/sbin:/bin MANPAGER=cat
say() { printf '%s: %s\n' "$1" "$2"; }

apt-get install -y -q --no-install-recommends "$deb" >/tmp/install.log 2>&1
say install "$?"
say adm "$(command -v adm)"
say nodename "$(adm run query_nodename | head -1)"
# adm lists exactly what is installed, and nothing of the build tree.
say methods "$( [ "$(adm methods)" = "$(cd /usr/lib/adm/classes && for m in */*; do echo "${m%/*} ${m#*/}"; done | LC_ALL=C sort)" ] && echo same || echo differ)"
adm methods no_such_class >/dev/null 2>&1
say unknown_class "$?"
for cls in $(adm methods | cut -d' ' -f1 | uniq); do
  method=$(adm methods "$cls" | head -1 | cut -d' ' -f2)
  out=$(adm help "$method" 2>&1)
  say "help $cls" "$? $(printf '%s' "$out" | grep -c "^$method (class $cls)")"
done
say man "$(man -w adm 2>&1) $(man adm 2>/dev/null | grep -c 'run administration methods')"
say man7 "$(man 7 adm-methods 2>/dev/null | grep -c 'query_nodename')"
say registries "$(stat -c '%s %a' /usr/zanth/etc/appreg.db /usr/zanth/etc/classreg.db | tr '\n' ' ')"
complete() {
  bash -c 'source /usr/share/bash-completion/completions/adm; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _adm; printf "%s " "${COMPREPLY[@]}"' _ "$@"
}
say complete_method "$(complete adm run query_node)"
say complete_class "$(complete adm run --class base_sys)"
say complete_argument "$(complete adm run assign_nodename nodename = web1 take)"
admreg app register host show /usr/bin/true class ufs
apt-get purge -y -q hostadm >/tmp/purge.log 2>&1
say purge "$?"
say left "$(ls -A /usr/lib/adm /usr/bin/adm /usr/share/adm 2>&1 | grep -vc 'No such file')"
# The registry an administrator changed stays; the untouched one goes.
say kept "$(ls -A /usr/zanth/etc | tr '\n' ' ')"
