// assign_init_state: moves the host to another run level.
#include <cstdlib>

#include "adm_skel.h"
#include "hostcfg_net.h"

static const char METHOD[] = "assign_init_state";

int main() {
    adm_init();
    const char *run_level = adm_required_arg(&adm_base_system_catalog, METHOD, "run_level");
    // The init system reports in its own way whether it changes level; the
    // request is all this method makes.
    assign_init_state(run_level);
    std::exit(0);
}
