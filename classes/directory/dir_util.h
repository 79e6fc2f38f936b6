// What the directory methods share: their inline messages, argument
// fetching, and the routines that make directories, copy skeletons and run
// commands.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "adm.h"

inline constexpr char MSG_MISSING[] = "%1$s: Missing parameter '%2$s'";
inline constexpr char MSG_INVALID[] = "%1$s: '%2$s' is not a valid value for parameter '%3$s'";

enum { DIR_MISSING = 1, DIR_INVALID = 9 };

// Records error CODE with cleanliness CLEANUP and ends the method with
// status 1.
[[noreturn]] void dir_fail(int code, int cleanup, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The last component of the name the program was started under.
const char *dir_method_name(const char *argv0);

// The value of a required argument; absent, or given without a value:
// code 1 (METHOD, NAME), host unchanged.
const char *dir_required(const char *method, const char *name);

// The value of an optional argument, or null.
const char *dir_optional(const char *name);

// A user or group id in decimal; MINUS_ONE also takes "-1" (leave as it is).
bool dir_parse_id(const char *text, bool minus_one, long &id);

// A permission mode in C notation (0 octal, 0x hexadecimal, else decimal),
// at most 07777.
bool dir_parse_mode(const char *text, mode_t &mode);

// Creates PATH with its missing parents, each with mode 02755. 0: made;
// -17: it exists; -1: a parent is missing and PATH has no "/"; else the
// error number.
int mkdir_path(const std::string &path);

// Why the last command failed: its first output line, or why it could not
// be run. (In a namespace: a global variable of this name would meet the C
// library's error function when linked statically.)
namespace dirs {
extern std::string error;
}

// Runs ARGV (no shell) with standard error joined to standard output. 0:
// it succeeded; 1: it failed or could not be started, with `dirs::error` set.
int do_cmd(const std::vector<std::string> &argv);

// Copies the skeleton SKEL into DIRECTORY and gives the copy to UID and
// GID; a copy that fails is made again by the user. 0: done; else 1, or the
// retried copy's status, with `dirs::error` set where a command failed.
int copy_files(const std::string &directory, const std::string &skel, uid_t uid, gid_t gid);

// The owner check of the methods that change or remove a path: UID is
// "any" or the decimal user id that must own PATH. Fails with code 9, 16,
// 18 or 19, host unchanged.
void dir_owner_check(const char *method, const char *path, const char *uid);
