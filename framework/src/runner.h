// Running methods: finding a method's executable, starting it with its
// arguments on the result channel, and reaching other hosts through the
// remote transport. Shared by the adm command and adm_perf_method.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "wire.h"

namespace adm {

// Class and method names are words of [a-z0-9_]; anything else is refused
// before a path is built from it.
bool valid_word(const std::string &word);

// A host the transport may be given: a host name or address (letters,
// digits and ".-_:%[]", not starting with "-"), at most 255 bytes.
bool valid_host(const std::string &host);

// TEXT for a message: control bytes and "\\" written as \xNN, cut after
// LIMIT bytes.
std::string printable(const std::string &text, size_t limit);

// Empty when every argument has a name of 1 to 255 bytes without NUL;
// otherwise why the arguments are refused.
std::string check_arg_names(const std::vector<Arg> &args);

// S cut at every SEP, empty parts dropped when SKIP_EMPTY.
std::vector<std::string> split(const std::string &s, char sep, bool skip_empty);

// "killed by signal N (description)".
std::string signal_text(int sig);

// Runs METHOD of class CLS on the other host HOST through the transport
// (transport.cpp).
Result run_remote(const std::string &host, const std::string &cls, const std::string &method,
                  const std::vector<Arg> &args);

// The class directories: ADM_CLASSPATH, else the build or install tree next
// to the running program.
std::vector<std::string> class_dirs();

// The path of data file NAME of the installed (or build) tree:
// PREFIX/share/adm/NAME beside PREFIX/bin/adm.
std::string data_file(const std::string &name);

// Every installed method: (class, method) pairs sorted by class then method.
std::vector<std::pair<std::string, std::string>> installed_methods(const std::string &only_class);

// This host's node name, "" when it cannot be read.
std::string own_host();

// Runs METHOD of class CLS (empty: the one class that has it) on HOST
// (empty or this host's own name: here).
Result run_method(const std::string &host, const std::string &cls, const std::string &method,
                  const std::vector<Arg> &args);

// The remote end: reads one request from IN, runs it here, writes the reply
// to OUT. Returns the process exit status for the agent.
int serve_agent(int in, int out);

}  // namespace adm
