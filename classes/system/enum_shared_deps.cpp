// enum_shared_deps: the shared libraries an executable needs, as ldd lists them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adm_command.h"
#include "adm_skel.h"

static const char METHOD[] = "enum_shared_deps";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    const char *path = adm_required_arg(cat, METHOD, "file");
    adm_arg *arg;
    if (adm_args_geti("ld_library_path", ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep &&
        ::setenv("LD_LIBRARY_PATH", arg->valuep, 1) != 0)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "putenv failed", std::strerror(errno));

    // ldd says what it cannot list (a static program, a file that is not
    // an executable) on its error output, so that joins the rows too.
    const char *argv[] = {"/bin/ldd", "--", path, nullptr};
    command_pipe cmd;
    if (int err = command_open(argv, true, &cmd))
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "ldd failed", std::strerror(err));
    char piece[80];
    while (std::fgets(piece, sizeof piece, cmd.out)) {
        adm_args_set("elf_lib", ADM_STRING, std::strlen(piece), piece);
        adm_args_markr();
    }
    command_close(&cmd);
    std::exit(0);
}
