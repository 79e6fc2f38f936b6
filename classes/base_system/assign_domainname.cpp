// assign_domainname: sets the domain name now, at boot, or both.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg.h"

// Passes the domain and the takeeffect mask to the shared assign_domainname and turns each nonzero
// result into its own catalogue message.
static const char METHOD[] = "assign_domainname";
enum { MSG_BAD_DOMAIN = 9 };

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    const char *domain = adm_required_arg(cat, METHOD, "domain");
    int mask = adm_takeeffect(cat, METHOD);
    int r = assign_domainname(domain, mask);
    if (r == -2) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "sysinfo", std::strerror(errno));
    if (r == -1) adm_cat_fail(cat, ADM_CLEAN, MSG_BAD_DOMAIN, METHOD, domain);
    // Here r itself is the error, not errno, and the cleanliness reported depends on mask, while
    // the two cases above report ADM_CLEAN.
    if (r != 0)
        adm_cat_fail(cat, adm_boot_failure_cleanup(mask), ADM_MSG_FAILED, METHOD, "replace_db",
                     db_strerror(r));
    std::exit(0);
}
