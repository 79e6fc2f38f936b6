// withdraw_share: stops sharing a path, to every client or to one host.
#include <cstdlib>

#include "adm_skel.h"
#include "hostcfg_share.h"

static const char METHOD[] = "withdraw_share";

// The value of an optional argument; null when absent or given without one.
static const char *optional_arg(const char *name) {
    adm_arg *arg;
    return adm_args_geti(name, ADM_STRING, &arg) == ADM_SUCCESS ? arg->valuep : nullptr;
}

int main() {
    adm_init();
    const char *id = adm_method_id(METHOD);
    adm_err_cleanup(0, ADM_CLEAN);
    const char *fstype = optional_arg("fstype");
    const char *pathname = optional_arg("pathname");
    const char *takeeffect = optional_arg("takeeffect");
    const char *hostname = optional_arg("hostname");
    std::exit(withdraw_share(fstype, pathname, hostname, takeeffect, id) == 0 ? 0 : 1);
}
