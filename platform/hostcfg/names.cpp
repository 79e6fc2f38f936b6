#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "adm_sysinfo.h"
#include "hostcfg.h"

namespace {

int query_name(int command, const char *db, char (&curr)[HOSTCFG_NAME_SIZE],
               char (&perm)[HOSTCFG_NAME_SIZE]) {
    if (sysinfo(command, curr, HOSTCFG_NAME_SIZE) < 0) return -1;
    int r = read_db(db, perm, HOSTCFG_NAME_SIZE);
    if (r == ENOENT) {
        perm[0] = '\0';
        return 0;
    }
    return r;
}

// The running system changes first and the file second: a refusal of the
// running system then leaves the host as it was, and a file that cannot be
// written is the only failure that can follow a change.
int assign_name(const char *name, int mask, int (*set_running)(const char *, size_t), const char *db) {
    if (!name || !acceptable_name(name)) return -1;
    if ((mask & TAKE_EFFECT_NOW) && set_running(name, std::strlen(name)) != 0) return -2;
    if (mask & TAKE_EFFECT_BOOT) return replace_db(db, name);
    return 0;
}

}  // namespace

bool acceptable_name(const char *name) {
    size_t len = std::strlen(name);
    if (len == 0 || len > 64) return false;
    size_t label = 0;
    for (size_t i = 0; i <= len; ++i) {
        char c = name[i];
        if (c == '.' || c == '\0') {
            if (label == 0 || label > 63 || name[i - 1] == '-') return false;
            label = 0;
            continue;
        }
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && !(c == '-' && label > 0)) return false;
        ++label;
    }
    return true;
}

int query_nodename(char (&curr)[HOSTCFG_NAME_SIZE], char (&perm)[HOSTCFG_NAME_SIZE]) {
    return query_name(SI_HOSTNAME, NODENAME_DB, curr, perm);
}

int query_domainname(char (&curr)[HOSTCFG_NAME_SIZE], char (&perm)[HOSTCFG_NAME_SIZE]) {
    return query_name(SI_SRPC_DOMAIN, DOMAINNAME_DB, curr, perm);
}

int assign_nodename(const char *name, int mask) {
    return assign_name(name, mask, ::sethostname, NODENAME_DB);
}

int assign_domainname(const char *name, int mask) {
    return assign_name(name, mask, ::setdomainname, DOMAINNAME_DB);
}
