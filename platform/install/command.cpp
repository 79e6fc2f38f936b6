// Running system commands: always an argument vector, never a shell.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libintl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "adm_install.h"

extern char **environ;

// The result is either NAMED itself or a pointer into a static string that the next search
// overwrites, so copy it before calling again.
const char *system_program(const char *named) {
    if (::access(named, X_OK) == 0) return named;
    static std::string found;
    const char *base = std::strrchr(named, '/');
    base = base ? base + 1 : named;
    for (const char *dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        found = std::string(dir) + base;
        if (::access(found.c_str(), X_OK) == 0) return found.c_str();
    }
    // Nothing was found, so the caller gets its own path back and meets the error when starting
    // it.
    return named;
}

int run_program(const char *const argv[], bool quiet) {
    posix_spawn_file_actions_t fa;
    ::posix_spawn_file_actions_init(&fa);
    // Output goes to /dev/null first, then error output is made a copy of it; the order matters.
    if (quiet) {
        ::posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2(&fa, 1, 2);
    }
    pid_t pid;
    int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char *const *>(argv), environ);
    ::posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns its error number, which is moved to errno for the callers.
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    int status;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child killed by signal 9 gives 137, the way shells report it.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int do_systemcmd(const char *const argv[], const char *method) {
    int status = run_program(argv, false);
    if (status == 0) return 0;
    // A negative status means errno holds the reason.
    if (status < 0)
        adm_err_setf(0, 11, gettext("Method %s: Error encountered trying to start program \"%s\": %s"),
                     method, argv[0], std::strerror(errno));
    else
        adm_err_setf(0, 12, gettext("Method %s: Error detected by program \"%s\", exit status %d"), method,
                     argv[0], status);
    return status < 0 ? -1 : status;
}
