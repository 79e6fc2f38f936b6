// Tests on paths. A path is any string; nothing is created. The tests follow
// symbolic links.
#pragma once

#include <sys/types.h>

// Kinds of path_type.
enum {
    PATH_CANNOT_EXAMINE = -1,
    PATH_MISSING = 0,         // missing, in a directory that exists
    PATH_PARENT_MISSING = 1,  // missing, and so is (or is no directory) its parent
    PATH_PLAINFILE = 2,
    PATH_DIRECTORY = 3,
    PATH_DEVICE = 4,  // character or block device
    PATH_OTHER = 5,
};

int path_type(const char *path);
bool path_exists(const char *path);
bool path_is_readable(const char *path);
bool path_is_writeable(const char *path);
bool path_is_executable(const char *path);
bool path_is_directory(const char *path);
bool path_is_plainfile(const char *path);
off_t path_size(const char *path);    // bytes, or -1
time_t path_mtime(const char *path);  // seconds, or -1
long path_perms(const char *path);    // the whole mode word, or -1
