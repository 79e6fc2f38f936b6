/*
 * Runs a child process whose output the caller reads through a pipe. command_open spawns it and
 * fills the command_pipe; command_close closes the pipe, reaps the child and empties the struct. A
 * successful open needs one close, or the child stays a zombie.
 */
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "adm_command.h"

extern char **environ;

int command_open(const char *const argv[], bool join_errors, command_pipe *cmd) {
    if (!argv || !argv[0] || !cmd) return EINVAL;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    posix_spawn_file_actions_t fa;
    ::posix_spawn_file_actions_init(&fa);
    ::posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    if (join_errors) ::posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    pid_t pid;
    int rc = ::posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char *const *>(argv), environ);
    ::posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return rc;
    }
    FILE *f = ::fdopen(fds[0], "r");
    if (!f) {
        int err = errno;
        ::close(fds[0]);
        int status;
        // The child already runs, and the caller gets no pid to wait for.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return err;
    }
    cmd->out = f;
    cmd->pid = pid;
    return 0;
}

int command_close(command_pipe *cmd) {
    if (!cmd || cmd->pid < 0) return -1;
    // Closed before the wait, so a child still writing cannot block for good on a full pipe.
    if (cmd->out) std::fclose(cmd->out);
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(cmd->pid, &status, 0)) < 0 && errno == EINTR) {}
    cmd->out = nullptr;
    cmd->pid = -1;
    if (r < 0) return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
