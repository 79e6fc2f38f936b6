// drop_loopback_host: removes a host name from the host entries of the
// loopback transports.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg_loopback.h"

static const char METHOD[] = "drop_loopback_host";
enum { MSG_CANNOT_REMOVE = 22 };

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    const char *hostname = adm_required_arg(cat, METHOD, "hostname");
    int r = drop_loopback_host(hostname);
    if (r == 0) std::exit(0);
    if (r == -1) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "setnetconfig", std::strerror(errno));
    if (r == -2) adm_cat_fail(cat, ADM_CLEAN, MSG_CANNOT_REMOVE, METHOD);
    // -3: the first map could not be changed, errno says why; any other
    // result is the error number of a later map, after earlier ones changed.
    if (r == -3)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "remove_db_entry", std::strerror(errno));
    adm_cat_fail(cat, ADM_PARTIAL, ADM_MSG_FAILED, METHOD, "remove_db_entry", std::strerror(r));
}
