// query_file_mode: the owner, group and permission string of a file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>

#include "adm_skel.h"

static const char METHOD[] = "query_file_mode";

// For each of the nine positions, the first rule whose bits are all set
// gives the character; no rule gives "-".
struct mode_rule {
    mode_t bits;
    char c;
};
static const mode_rule RULES[9][3] = {
    {{0400, 'r'}},
    {{0200, 'w'}},
    {{04100, 's'}, {0100, 'x'}, {04000, 'S'}},
    {{040, 'r'}},
    {{020, 'w'}},
    // Set-group-id without group execute means mandatory locking.
    {{02010, 's'}, {010, 'x'}, {02000, 'l'}},
    {{04, 'r'}},
    {{02, 'w'}},
    {{01001, 't'}, {01, 'x'}, {01000, 'T'}},
};

static std::string mode_string(mode_t mode) {
    std::string s(9, '-');
    for (int i = 0; i < 9; ++i)
        for (const mode_rule &r : RULES[i])
            if (r.bits && (mode & r.bits) == r.bits) {
                s[i] = r.c;
                break;
            }
    return s;
}

static void set(const char *name, const std::string &value) {
    adm_args_set(name, ADM_STRING, value.size(), value.c_str());
}

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    const char *path = adm_required_arg(cat, METHOD, "file");
    struct stat st;
    if (::stat(path, &st) != 0)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "stat", std::strerror(errno));
    const passwd *pw = ::getpwuid(st.st_uid);
    const group *gr = ::getgrgid(st.st_gid);
    set("owner", pw ? pw->pw_name : std::to_string(st.st_uid));
    set("group", gr ? gr->gr_name : std::to_string(st.st_gid));
    set("mode", mode_string(st.st_mode));
    std::exit(0);
}
