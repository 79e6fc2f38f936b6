// purge_server_entries: withdraws the shares through which a client
// reached its root, swap and dump files on this server.
#include <cstdio>
#include <cstdlib>

#include "adm.h"
#include "adm_skel.h"
#include "hostcfg_client.h"
#include "hostcfg_share.h"

static const char METHOD[] = "purge_server_entries";
enum { MSG_GROUP = 2 };

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    const char *id = adm_method_id(METHOD);
    adm_err_cleanup(0, ADM_CLEAN);

    const char *hostname = adm_required_arg(cat, id, "hostname");
    if (!*hostname) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, "\"\"", "hostname");
    static const char *const names[] = {"rootpath", "swappath", "dumppath"};
    const char *paths[3];
    for (int i = 0; i < 3; ++i) {
        paths[i] = adm_required_arg(cat, id, names[i]);
        if (!client_path_ok(paths[i])) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, paths[i], names[i]);
    }
    if (!*paths[0] && !*paths[1] && !*paths[2]) {
        char group[64];
        std::snprintf(group, sizeof group, "%s, %s, %s", names[0], names[1], names[2]);
        adm_cat_fail(cat, ADM_CLEAN, MSG_GROUP, id, group);
    }

    int successes = 0, failures = 0;
    for (const char *path : paths) {
        if (client_path_none(path)) continue;
        if (withdraw_share(nullptr, path, hostname, nullptr, id) == 0)
            ++successes;
        else
            ++failures;
    }
    // Every part is tried whatever failed before; a run in which any part
    // failed is a failure, with the error set last and the cleanliness
    // telling whether some parts were removed all the same.
    if (failures && successes) adm_err_cleanup(0, ADM_PARTIAL);
    std::exit(failures ? 1 : 0);
}
