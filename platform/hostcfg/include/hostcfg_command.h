// Running system commands from the host-configuration library: always an
// argument vector, never a shell, so no value a caller passes can change
// what the command does.
#pragma once

#include <string>
#include <vector>

// Runs ARGV (ARGV[0] a path, or a name looked up in PATH) with standard
// input from /dev/null and its standard output and error joined into
// *OUTPUT (when OUTPUT is not null). Result: the exit status (0 to 255),
// 128 plus the signal number when the command was killed by a signal, or
// -1 with errno set when it could not be started.
int run_command(const std::vector<std::string> &argv, std::string *output);

// The first line of TEXT, without its newline.
std::string first_line(const std::string &text);
