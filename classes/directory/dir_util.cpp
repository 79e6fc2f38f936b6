/*
 * Fetches and checks method arguments, makes directories, and runs external commands to fill them
 * from a skeleton. Argument and owner checks end the process through dir_fail, while the directory
 * and command routines return a status for the caller to report. do_cmd leaves the reason for a
 * failure in the shared dirs::error, which the next failing command overwrites, so copy_files
 * saves it around its cleanup. The parsers write their result only when they return true.
 */
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dir_util.h"
#include "adm_skel.h"

extern char **environ;

std::string dirs::error;

void dir_fail(int code, int cleanup, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    adm_vfail(cleanup, code, format, ap);
}

const char *dir_method_name(const char *argv0) {
    if (!argv0) return "";
    const char *slash = std::strrchr(argv0, '/');
    return slash ? slash + 1 : argv0;
}

// An empty string passes, since only a null value counts as missing. The return relies on dir_fail
// not coming back, as arg is set only when the fetch succeeds.
const char *dir_required(const char *method, const char *name) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep)
        dir_fail(DIR_MISSING, ADM_CLEAN, MSG_MISSING, method, name);
    return arg->valuep;
}

const char *dir_optional(const char *name) {
    adm_arg *arg;
    return adm_args_geti(name, ADM_STRING, &arg) == ADM_SUCCESS ? arg->valuep : nullptr;
}

bool dir_parse_id(const char *text, bool minus_one, long &id) {
    if (minus_one && std::strcmp(text, "-1") == 0) {
        id = -1;
        return true;
    }
    // strtoul would accept leading blanks and a sign, so only plain digits get that far. For "12a"
    // the digit span is 2 and the length 3, so it is refused.
    if (!*text || std::strspn(text, "0123456789") != std::strlen(text)) return false;
    errno = 0;
    unsigned long v = std::strtoul(text, nullptr, 10);
    // (uid_t)-1 means "unchanged" to chown, so it is no id.
    if (errno || v >= 0xffffffffUL) return false;
    id = static_cast<long>(v);
    return true;
}

bool dir_parse_mode(const char *text, mode_t &mode) {
    char *end;
    errno = 0;
    // Base 0 lets the prefix choose the notation: "0755" is octal, while "755" is decimal and
    // equals 01363. Text left after the number makes *end non-zero and is refused.
    long v = std::strtol(text, &end, 0);
    if (end == text || *end || errno || v < 0 || v > 07777) return false;
    mode = static_cast<mode_t>(v);
    return true;
}

namespace {

int make_one(const std::string &path) {
    if (::mkdir(path.c_str(), 02755) != 0) return errno;
    // The creation mask must not take bits off the mode.
    ::chmod(path.c_str(), 02755);
    return 0;
}

// Joins the words for error messages only; nothing is quoted, so word boundaries are lost.
std::string command_line(const std::vector<std::string> &argv) {
    std::string s;
    for (const std::string &a : argv) {
        if (!s.empty()) s += ' ';
        s += a;
    }
    return s;
}

// Copies SKEL/. to DIRECTORY, keeping modes and times.
int copy_skeleton(const std::string &directory, const std::string &skel) {
    // The "/." suffix copies what is inside the skeleton, dot files included, instead of putting
    // the skeleton directory itself under DIRECTORY.
    return do_cmd({"/usr/bin/cp", "-r", "-p", "--", skel + "/.", directory});
}

}  // namespace

// Tries the full path first and climbs only on ENOENT. With just "/a" present, "/a/b/c" fails, the
// recursion makes "/a/b", and the second try makes "c".
int mkdir_path(const std::string &path) {
    int r = make_one(path);
    if (r == 0) return 0;
    if (r == EEXIST) return -17;
    if (r != ENOENT) return r;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return -1;
    // The parent's own result does not matter: the second try tells.
    if (slash > 0) mkdir_path(path.substr(0, slash));
    return make_one(path);
}

int do_cmd(const std::vector<std::string> &argv) {
    // These pointers borrow the strings in ARGV, which must stay unchanged until the spawn is
    // done.
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the command; the copies made on 1 and
    // 2 do not carry the flag and stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        int e = errno;
        dirs::error = "Can't run command '" + command_line(argv) + "':" + std::strerror(e);
        return 1;
    }
    posix_spawn_file_actions_t fa;
    ::posix_spawn_file_actions_init(&fa);
    ::posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    ::posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    pid_t pid;
    int rc = ::posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    // posix_spawn returns the error number itself, so errno is not consulted. The parent's write
    // end is closed by now; held open, it would keep the read loop below from ever seeing end of
    // file.
    if (rc != 0) {
        ::close(fds[0]);
        dirs::error = "Can't run command '" + command_line(argv) + "':" + std::strerror(rc);
        return 1;
    }
    // The first line is kept; the rest is read and dropped, so that the
    // command never blocks on a full pipe or dies of a closed one.
    std::string first;
    bool line_done = false;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (ssize_t i = 0; i < n && !line_done; ++i) {
            // A line longer than 1023 bytes is cut there and treated as complete.
            if (buf[i] == '\n' || first.size() >= 1023)
                line_done = true;
            else
                first += buf[i];
        }
    }
    ::close(fds[0]);
    int status;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            // Any non-zero status counts as failure, so a failed wait is not mistaken for success.
            status = -1;
            break;
        }
    if (status == 0) return 0;
    dirs::error = first;
    return 1;
}

int copy_files(const std::string &directory, const std::string &skel, uid_t uid, gid_t gid) {
    struct stat st;
    if (::stat(directory.c_str(), &st) != 0 && ::stat(skel.c_str(), &st) != 0) return 1;
    // cp -p can put the skeleton's mode on the directory itself, so the directory's permission
    // bits are noted before the copy and set again after it.
    mode_t perms = st.st_mode & 0777;
    if (copy_skeleton(directory, skel) == 0) {
        std::string u = std::to_string(uid), g = std::to_string(gid);
        // -h changes a symbolic link itself, not the file it points to.
        if (do_cmd({"/usr/bin/chown", "-R", "-h", "--", u, directory}) != 0) return 1;
        if (do_cmd({"/usr/bin/chgrp", "-R", "-h", "--", g, directory}) != 0) return 1;
        if (::chmod(directory.c_str(), perms) != 0) {
            dirs::error = std::string("chmod: ") + std::strerror(errno);
            return 1;
        }
        return 0;
    }
    // The copy failed as this user (a skeleton only its owner may read, a
    // server that does not trust root): it is made again by the new owner.
    // The failed copy's first line stays the reason given.
    std::string reason = dirs::error;
    // Clears away the partial copy so that the retry, run under the new ids, does not meet files
    // made by this user.
    do_cmd({"/bin/rm", "-r", "-f", "--", directory});
    dirs::error = reason;
    pid_t pid = ::fork();
    if (pid < 0) return 1;
    // The ids are dropped with setuid last, because without root's rights the group calls would
    // fail. _exit skips the exit handlers and buffered output inherited from the parent. The
    // child's dirs::error is its own copy, so the parent keeps the first reason.
    if (pid == 0) {
        // Root's supplementary groups go first, so that the copy has the
        // user's rights and no more.
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(1);
        ::_exit(copy_skeleton(directory, skel));
    }
    int status;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    // A child killed by a signal has no exit status and counts as 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// "any" waives only the comparison of owners; the path must still exist and be readable by stat.
void dir_owner_check(const char *method, const char *path, const char *uid) {
    bool any = std::strcmp(uid, "any") == 0;
    long want = 0;
    if (!any) {
        char *end;
        errno = 0;
        want = std::strtol(uid, &end, 10);
        if (end == uid || *end || errno) dir_fail(DIR_INVALID, ADM_CLEAN, MSG_INVALID, method, uid, "uid");
    }
    struct stat st;
    if (::stat(path, &st) != 0) {
        // errno is saved at once, since building the message string could change it.
        int e = errno;
        if (e == ENOENT)
            dir_fail(19, ADM_CLEAN, "%1$s: Directory or file does not exist (%2$s)", method, path);
        std::string why = std::string("Could not stat ") + path + ": " + std::strerror(e);
        dir_fail(16, ADM_CLEAN, "%1$s: Could not read access modes of '%2$s': '%3$s'", method, path,
                 why.c_str());
    }
    if (!any && static_cast<long>(st.st_uid) != want)
        dir_fail(18, ADM_CLEAN, "%1$s: Specified UID does not match the owner of directory or file %2$s",
                 method, path);
}
