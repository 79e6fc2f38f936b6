// align_clock: sets the host's clock from a time server with rdate.
#include <cstdlib>

#include "adm_skel.h"
#include "hostcfg_net.h"

static const char METHOD[] = "align_clock";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    const char *timehost = adm_required_arg(cat, METHOD, "timehost");
    // rdate would take a value starting with "-" for one of its options.
    if (*timehost == '-') adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, timehost, "timehost");
    const char *argv[] = {"rdate", timehost, nullptr};
    if (spawn_wait(argv) != 0) {
        adm_err_cleanup(0, ADM_CLEAN);
        std::exit(1);
    }
    std::exit(0);
}
