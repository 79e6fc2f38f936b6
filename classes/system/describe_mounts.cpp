// describe_mounts: the file systems mounted now, or those of a vfstab file,
// one row each in the seven vfstab columns.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adm_skel.h"
#include "hostcfg_columns.h"

static const char METHOD[] = "describe_mounts";
enum { MSG_NO_FILE = 44, MSG_COMMAND = 37 };

static const char *const COLUMNS[] = {"resource", "fsckdev",   "mountpt", "fstype",
                                      "fsckpass", "automount", "options"};

// The running table, in the form of a vfstab.
static const char MOUNTS[] = "/proc/self/mounts";

// A mount table line "device mountpoint type options freq pass" as the
// vfstab line "device - mountpoint type - no options", as mounted systems
// are listed.
static std::string as_vfstab(const char *line) {
    col_list *cols = nullptr;
    std::string out;
    if (parse_db_buffer(line, " \t", "", &cols) >= 4) {
        out = std::string(find_column(cols, 0)->text) + " - " + find_column(cols, 1)->text + " " +
              find_column(cols, 2)->text + " - no " + find_column(cols, 3)->text;
    }
    free_col_list(&cols);
    return out;
}

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    adm_err_cleanup(0, ADM_CLEAN);
    adm_arg *arg;
    const char *takeeffect = "nowonly";
    if (adm_args_geti("takeeffect", ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep && *arg->valuep)
        takeeffect = arg->valuep;
    bool boot = std::strcmp(takeeffect, "bootonly") == 0;
    if (!boot && std::strcmp(takeeffect, "nowonly") != 0)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, takeeffect, "takeeffect");

    FILE *in;
    if (boot) {
        const char *vfstab = "/etc/vfstab";
        if (adm_args_geti("vfstab", ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep && *arg->valuep)
            vfstab = arg->valuep;
        in = std::fopen(vfstab, "re");
        if (!in) adm_cat_fail(cat, ADM_CLEAN, MSG_NO_FILE, METHOD, vfstab);
    } else {
        in = std::fopen(MOUNTS, "re");
        if (!in) adm_cat_fail(cat, ADM_CLEAN, MSG_COMMAND, METHOD, "mount -p", std::strerror(errno));
    }

    // Whole lines, however long: a cut line would come back as two rows.
    char *line = nullptr;
    size_t cap = 0;
    std::string value;
    while (::getline(&line, &cap, in) >= 0) {
        std::string converted;
        const char *text = line;
        if (!boot) {
            converted = as_vfstab(line);
            text = converted.c_str();
        }
        col_list *cols = nullptr;
        if (parse_db_buffer(text, "\t ", "#", &cols) == 0) {
            free_col_list(&cols);
            continue;
        }
        for (int i = 0; i < 7; ++i) {
            col_list *c = find_column(cols, i);
            if (!c) break;
            value = std::strcmp(c->text, "-") == 0 ? "" : c->text;
            if (!boot) value = unescape_octal(value);
            adm_args_set(COLUMNS[i], ADM_STRING, value.size(), value.c_str());
        }
        free_col_list(&cols);
        adm_args_markr();
    }
    std::exit(0);
}
