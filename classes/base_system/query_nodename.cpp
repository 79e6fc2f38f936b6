// query_nodename: the node name of the running system and the one set at boot.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg.h"

static const char METHOD[] = "query_nodename";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    char curr[HOSTCFG_NAME_SIZE], perm[HOSTCFG_NAME_SIZE];
    int r = query_nodename(curr, perm);
    if (r < 0) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "sysinfo", std::strerror(errno));
    if (r > 0) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "read_db", db_strerror(r));
    adm_args_set("curr_nodename", ADM_STRING, std::strlen(curr), curr);
    adm_args_set("perm_nodename", ADM_STRING, std::strlen(perm), perm);
    std::exit(0);
}
