// enum_install_profiles: the install profiles (regular files) of a profile
// directory, listed on the profile server itself.
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adm_skel.h"
#include "adm_sysinfo.h"

static const char METHOD[] = "enum_install_profiles";

static const char *required_nonempty(const char *id, const char *name) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep || !*arg->valuep)
        adm_cat_fail(&adm_system_catalog, ADM_CLEAN, ADM_MSG_MISSING, id, name);
    return arg->valuep;
}

// One row per regular file of DIR, in directory order. Entries are
// examined relative to the open directory, so nothing depends on the
// working directory; a directory that cannot be opened lists nothing.
static void get_profiles(const char *dir) {
    int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (struct dirent *e = ::readdir(d)) {
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        adm_args_set("profile", ADM_STRING, std::strlen(e->d_name), e->d_name);
        adm_args_markr();
    }
    ::closedir(d);
}

int main() {
    adm_init();
    const char *id = adm_method_id(METHOD);
    adm_err_cleanup(0, ADM_CLEAN);
    const char *server = required_nonempty(id, "profile_server");
    const char *dir = required_nonempty(id, "profile_dir");
    char host[257];
    if (sysinfo(SI_HOSTNAME, host, sizeof host) <= 0) host[0] = '\0';
    // Only the profile server lists its profiles; elsewhere the method ends
    // without an error for the caller to ask the right host.
    if (std::strcmp(server, host) != 0) std::exit(1);
    get_profiles(dir);
    std::exit(0);
}
