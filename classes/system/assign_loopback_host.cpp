// assign_loopback_host: adds a host name to the host entries of the
// loopback transports.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg_loopback.h"

static const char METHOD[] = "assign_loopback_host";
enum { MSG_CANNOT_ADD = 6 };

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    const char *hostname = adm_required_arg(cat, METHOD, "hostname");
    int r = assign_loopback_host(hostname);
    if (r == 0) std::exit(0);
    if (r == -1) adm_cat_fail(cat, ADM_CLEAN, MSG_CANNOT_ADD, METHOD, hostname);
    // Past the first map, some maps may have been changed already.
    adm_cat_fail(cat, r == -2 ? ADM_CLEAN : ADM_PARTIAL, ADM_MSG_FAILED, METHOD, "assign_loopback_host",
                 std::strerror(errno));
}
