#include <cerrno>
#include <cstdio>

#include "adm_command.h"
#include "hostcfg_net.h"

int spawn_wait(const char *const argv[]) {
    command_pipe cmd;
    if (int r = command_open(argv, true, &cmd); r != 0) {
        errno = r;
        return -1;
    }
    char buf[512];
    while (std::fread(buf, 1, sizeof buf, cmd.out) > 0) {}
    return command_close(&cmd);
}

int assign_init_state(const char *level) {
    // "--" ends telinit's options, so the level is never taken for one.
    const char *argv[] = {"telinit", "--", level, nullptr};
    return spawn_wait(argv) == 0 ? 0 : -1;
}
