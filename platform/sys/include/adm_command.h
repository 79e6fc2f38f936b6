// System commands run by the methods: always with an argument vector, never
// through a shell, their standard output read through a pipe.
#pragma once

#include <cstdio>
#include <sys/types.h>

// A running command and the read end of its standard output.
struct command_pipe {
    FILE *out = nullptr;
    pid_t pid = -1;
};

// Starts ARGV[0] (a path, or a name looked up along PATH) with the
// null-terminated argument vector ARGV. Its standard input is /dev/null,
// its standard output the pipe read through CMD->out; with JOIN_ERRORS its
// standard error goes to the same pipe, else it is the caller's. 0: started;
// otherwise the error number (the command does not exist, cannot be run, or
// no pipe or process could be made) and CMD is left empty.
int command_open(const char *const argv[], bool join_errors, command_pipe *cmd);

// Closes the pipe and waits for the command. Its exit status, 128 plus the
// signal number when a signal ended it, or -1 when CMD holds no command.
int command_close(command_pipe *cmd);
