/*
 * Answers each question with a fresh stat or access call and keeps nothing between calls, so an
 * answer can be out of date by the time the caller acts on it. The directory and plain-file tests
 * rest on path_type, which also tells a missing name from a missing parent.
 */
#include "path_type.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int path_type(const char *path) {
    struct stat st;
    if (::stat(path, &st) == 0) {
        if (S_ISREG(st.st_mode)) return PATH_PLAINFILE;
        if (S_ISDIR(st.st_mode)) return PATH_DIRECTORY;
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return PATH_DEVICE;
        return PATH_OTHER;
    }
    // Only these two errors mean that the path is missing; others, such as a refused search
    // permission, leave the question open.
    if (errno != ENOENT && errno != ENOTDIR) return PATH_CANNOT_EXAMINE;
    std::string p = path;
    size_t slash = p.rfind('/');
    // A bare name such as "a" lies in the current directory, which is taken to exist.
    if (slash == std::string::npos) return PATH_MISSING;
    // The parent of "/name" is the root.
    std::string parent = slash == 0 ? "/" : p.substr(0, slash);
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? PATH_MISSING : PATH_PARENT_MISSING;
}

// access checks with the real user id, not the effective one, in this test and the three below.
bool path_exists(const char *path) { return ::access(path, F_OK) == 0; }
bool path_is_readable(const char *path) { return ::access(path, R_OK) == 0; }
bool path_is_writeable(const char *path) { return ::access(path, W_OK) == 0; }
bool path_is_executable(const char *path) { return ::access(path, X_OK) == 0; }
bool path_is_directory(const char *path) { return path_type(path) == PATH_DIRECTORY; }
bool path_is_plainfile(const char *path) { return path_type(path) == PATH_PLAINFILE; }

off_t path_size(const char *path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? st.st_size : -1;
}

time_t path_mtime(const char *path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? st.st_mtime : -1;
}

long path_perms(const char *path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? static_cast<long>(st.st_mode) : -1;
}
