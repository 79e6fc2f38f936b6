#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include "hostcfg_net.h"

extern char **environ;

int spawn_wait(const char *const argv[]) {
    pid_t pid;
    int r = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char *const *>(argv), environ);
    if (r != 0) {
        errno = r;
        return -1;
    }
    int status;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int assign_init_state(const char *level) {
    // "--" ends telinit's options, so the level is never taken for one.
    const char *argv[] = {"telinit", "--", level, nullptr};
    return spawn_wait(argv) == 0 ? 0 : -1;
}
