/*
 * Starts child programs and, where wanted, collects their output. spawn_command only launches: it
 * returns 0 or an error number and leaves the caller to wait for the pid. run_command builds on it
 * with a pipe, reads to end of file, then waits, and reports its own failures as -1 with errno
 * set.
 */
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hostcfg_command.h"

extern char **environ;

int spawn_command(const char *const argv[], int out_fd, int flags, pid_t *pid) {
    if (!argv || !argv[0] || !pid) return EINVAL;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // File actions run in the order added, so standard error follows wherever descriptor 1 has
    // just been pointed.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Ignored signals and the blocked mask survive an exec; resetting both keeps the caller's
    // signal setup out of the child.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short f = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (flags & SPAWN_NEW_SESSION) f |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, f);
    char *const *args = const_cast<char *const *>(argv);
    int r = (flags & SPAWN_SEARCH_PATH) ? ::posix_spawnp(pid, argv[0], &fa, &attr, args, environ)
                                        : ::posix_spawn(pid, argv[0], &fa, &attr, args, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    return r;
}

int run_command(const std::vector<std::string> &argv, std::string *output) {
    if (argv.empty() || argv[0].empty()) {
        errno = EINVAL;
        return -1;
    }
    std::vector<const char *> args;
    for (const std::string &a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid;
    // The parent's copy of the write end is closed right after this, or the read loop would never
    // see end of file.
    int r = spawn_command(args.data(), fds[1], SPAWN_SEARCH_PATH, &pid);
    ::close(fds[1]);
    if (r != 0) {
        ::close(fds[0]);
        errno = r;
        return -1;
    }
    char buf[4096];
    // Reading comes before waiting, since a child blocked on a full pipe would never exit. The
    // pipe is drained even when output is null.
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output) output->append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by signal 9 gives 137, the same result as a plain exit with status 137.
    return 128 + WTERMSIG(status);
}

std::string first_line(const std::string &text) { return text.substr(0, text.find('\n')); }
