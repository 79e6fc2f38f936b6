// assign_nodename: sets the node name now, at boot, or both.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg.h"

// Passes the node name and the takeeffect mask to the shared assign_nodename and turns each
// nonzero result into its own catalogue message.
static const char METHOD[] = "assign_nodename";
enum { MSG_BAD_NODENAME = 6 };

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    const char *nodename = adm_required_arg(cat, METHOD, "nodename");
    int mask = adm_takeeffect(cat, METHOD);
    int r = assign_nodename(nodename, mask);
    if (r == -2) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "sysinfo", std::strerror(errno));
    if (r == -1) adm_cat_fail(cat, ADM_CLEAN, MSG_BAD_NODENAME, METHOD, nodename);
    // The remaining codes carry the error in r, so db_strerror explains them instead of errno, and
    // mask decides the cleanliness reported.
    if (r != 0)
        adm_cat_fail(cat, adm_boot_failure_cleanup(mask), ADM_MSG_FAILED, METHOD, "replace_db",
                     db_strerror(r));
    std::exit(0);
}
