// Running system commands from the host-configuration library: always an
// argument vector, never a shell, so no value a caller passes can change
// what the command does.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Flags of spawn_command.
enum { SPAWN_SEARCH_PATH = 1, SPAWN_NEW_SESSION = 2 };

// Starts ARGV (null-terminated) with standard input from /dev/null, standard
// output and error on OUT_FD (-1: /dev/null), the default handling of every
// signal and none blocked. SPAWN_SEARCH_PATH: ARGV[0] may be a name looked
// up in PATH; SPAWN_NEW_SESSION: the command leads a session of its own.
// 0 with *PID set, or the error number.
int spawn_command(const char *const argv[], int out_fd, int flags, pid_t *pid);

// Runs ARGV (ARGV[0] a path, or a name looked up in PATH) with standard
// input from /dev/null and its standard output and error joined into
// *OUTPUT (when OUTPUT is not null). Result: the exit status (0 to 255),
// 128 plus the signal number when the command was killed by a signal, or
// -1 with errno set when it could not be started.
int run_command(const std::vector<std::string> &argv, std::string *output);

// The first line of TEXT, without its newline.
std::string first_line(const std::string &text);
