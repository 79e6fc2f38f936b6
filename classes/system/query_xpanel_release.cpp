// query_xpanel_release: the release of the window system's X server.
#include <cstdlib>
#include <cstring>
#include <string>

#include "adm_skel.h"

static const char METHOD[] = "query_xpanel_release";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    // Without the window system's home there is nothing to ask about; the
    // caller gets a failure without an error.
    const char *home = std::getenv("XPANELHOME");
    if (!home) {
        adm_err_cleanup(0, ADM_CLEAN);
        std::exit(1);
    }
    std::string server = std::string(home) + "/" + "bin/Xvexa";
    adm_args *in = adm_args_newh();
    adm_args_puta(in, "file", ADM_STRING, server.size(), server.c_str());
    adm_args *out = nullptr;
    adm_err *err = nullptr;
    int r = adm_perf_method("query_cmd_release", in, &out, &err, ADM_CLASS, "system", ADM_END);
    adm_args_freeh(in);
    if (r != 0) {
        std::string text = err && err->message ? err->message : "";
        if (err) adm_err_freeh(err);
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_METHOD, METHOD, "query_cmd_release", text.c_str());
    }
    adm_arg *arg;
    std::string rev;
    if (out && adm_args_geta(out, "command_rev", ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep) rev = arg->valuep;
    if (out) adm_args_freeh(out);
    adm_args_set("xpanel_rev", ADM_STRING, rev.size(), rev.c_str());
    std::exit(0);
}
