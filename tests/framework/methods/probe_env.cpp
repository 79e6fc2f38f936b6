// probe_env: reports what a method inherits from the framework, after
// printing a line on its standard output. "open_fds": the descriptors above
// 2 that a command it runs would inherit; "fd_env": the channel variables
// still in its environment; "stdin_bytes": what it can read on standard
// input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "adm.h"

static void set(const char *name, const std::string &value) {
    adm_args_set(name, ADM_STRING, value.size(), value.c_str());
}

int main() {
    adm_init();
    std::puts("probe_env: a line on standard output");
    std::fflush(stdout);

    std::string fds;
    if (DIR *d = opendir("/proc/self/fd")) {
        int self = dirfd(d);
        while (struct dirent *e = readdir(d)) {
            int fd = std::atoi(e->d_name);
            if (e->d_name[0] == '.' || fd <= 2 || fd == self) continue;
            int flags = fcntl(fd, F_GETFD);
            if (flags >= 0 && !(flags & FD_CLOEXEC)) fds += (fds.empty() ? "" : " ") + std::string(e->d_name);
        }
        closedir(d);
    }
    set("open_fds", fds);

    std::string env;
    for (const char *v : {"ADM_ARGS_FD", "ADM_RESULT_FD"})
        if (std::getenv(v)) env += (env.empty() ? "" : " ") + std::string(v);
    set("fd_env", env);

    char buf[64];
    ssize_t n = read(0, buf, sizeof buf);
    set("stdin_bytes", std::to_string(n));
    std::exit(0);
}
