// assign_if_flags: switches an interface up or down and sets its trailers,
// private and address resolution flags.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg_net.h"

static const char METHOD[] = "assign_if_flags";
enum { MSG_ONE_OF = 2 };

// The value of the optional flag argument NAME, one of two words; "" when
// absent. A present argument without one of its words is refused.
static const char *flag_arg(const char *name, const char *w1, const char *w2, bool &given) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS) return "";
    given = true;
    const char *v = arg->valuep ? arg->valuep : "";
    if (std::strcmp(v, w1) != 0 && std::strcmp(v, w2) != 0)
        adm_cat_fail(&adm_base_system_catalog, ADM_CLEAN, ADM_MSG_INVALID, METHOD, v, name);
    return v;
}

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    const char *net_if = adm_required_arg(cat, METHOD, "net_if");
    bool given = false;
    const char *status = flag_arg("status", "up", "down", given);
    const char *trailers = flag_arg("trailers", "yes", "no", given);
    const char *priv = flag_arg("private", "yes", "no", given);
    const char *arp = flag_arg("arp", "yes", "no", given);
    if (!given) {
        char group[48];
        std::snprintf(group, sizeof group, "%s, %s, %s, %s", "status", "trailers", "arp", "private");
        adm_cat_fail(cat, ADM_CLEAN, MSG_ONE_OF, METHOD, group);
    }
    int r = assign_if_flags(net_if, status, trailers, arp, priv);
    if (r != 0)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, r == -1 ? "socket" : "ioctl",
                     std::strerror(errno));
    std::exit(0);
}
