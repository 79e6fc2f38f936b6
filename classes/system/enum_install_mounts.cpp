// enum_install_mounts: the mount points of install media below an install
// directory. Not yet worked out from the directory: it answers with two
// fixed rows, each flagged as such.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "adm_skel.h"

static const char METHOD[] = "enum_install_mounts";

static void set(const char *name, const char *value) {
    adm_args_set(name, ADM_STRING, std::strlen(value), value);
}

int main() {
    adm_init();
    adm_err_cleanup(0, ADM_CLEAN);
    adm_arg *arg;
    if (adm_args_geti("path", ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep && !*arg->valuep)
        adm_cat_fail(&adm_system_catalog, ADM_CLEAN, ADM_MSG_INVALID, METHOD, "", "path");
    for (const char *mountpt : {"/export/install/Korvix_2.0", "/export/install/Korvix_2.1"}) {
        set("mountpt", mountpt);
        set("warning", "placeholder_incomplete");
        adm_args_markr();
    }
    std::exit(0);
}
