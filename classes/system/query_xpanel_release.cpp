// query_xpanel_release: the release of the window system's X server.
#include <cstdlib>
#include <string>

#include "adm_skel.h"
#include "run_method.h"

static const char METHOD[] = "query_xpanel_release";

int main() {
    adm_init();
    // Without the window system's home there is nothing to ask about; the
    // caller gets a failure without an error.
    const char *home = std::getenv("XPANELHOME");
    if (!home) {
        adm_err_cleanup(0, ADM_CLEAN);
        std::exit(1);
    }
    std::string server = std::string(home) + "/" + "bin/Xvexa";
    std::string rev;  // empty when the run reports none
    run_for_output(METHOD, "query_cmd_release", server.c_str(), "command_rev", rev);
    adm_args_set("xpanel_rev", ADM_STRING, rev.size(), rev.c_str());
    std::exit(0);
}
