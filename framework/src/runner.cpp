#include "runner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace adm {

namespace {

bool is_dir(const std::string &p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string &p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An installed method: an executable plain file.
bool is_method(const std::string &p) { return is_file(p) && ::access(p.c_str(), X_OK) == 0; }

// The entries of DIR whose names are words (class or method names).
std::vector<std::string> word_entries(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (struct dirent *e = ::readdir(d))
            if (valid_word(e->d_name)) names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

std::string self_dir() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string exe(buf, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

std::string join_dirs(const std::vector<std::string> &dirs) {
    std::string s;
    for (const auto &d : dirs) s += (s.empty() ? "" : ":") + d;
    return s;
}

// Finds the executable of CLS/METHOD. Class "system" extends "base_system".
// Without a class, the method must be in exactly one class.
std::string find_method(const std::string &cls, const std::string &method, std::string &found_cls,
                        std::string &path) {
    if (!cls.empty() && !valid_word(cls)) return "invalid class name \"" + cls + "\"";
    if (!valid_word(method)) return "invalid method name \"" + method + "\"";
    std::vector<std::string> dirs = class_dirs();
    if (dirs.empty()) return "no class directory found (set ADM_CLASSPATH)";
    auto lookup = [&](const std::string &c) {
        for (const auto &d : dirs)
            if (is_file(d + "/" + c + "/" + method)) {
                found_cls = c;
                path = d + "/" + c + "/" + method;
                return true;
            }
        return false;
    };
    if (!cls.empty()) {
        if (lookup(cls) || (cls == "system" && lookup("base_system"))) return "";
        return "no method " + method + " in class " + cls;
    }
    // One look per class for this method, not a listing of every method.
    std::vector<std::string> classes;
    for (const auto &d : dirs)
        for (const auto &c : word_entries(d))
            if (is_method(d + "/" + c + "/" + method) &&
                std::find(classes.begin(), classes.end(), c) == classes.end())
                classes.push_back(c);
    std::sort(classes.begin(), classes.end());
    if (classes.empty()) return "no such method: " + method;
    if (classes.size() > 1) {
        std::string list;
        for (const auto &c : classes) list += (list.empty() ? "" : ", ") + c;
        return "method " + method + " is in several classes (" + list + "); name one with --class";
    }
    lookup(classes[0]);
    return "";
}

// The numbers a method finds its two channels under. Every other
// descriptor of the caller is closed in the method.
constexpr int CHILD_ARGS_FD = 3, CHILD_RESULT_FD = 4;

// FD moved to a number above the child's channel numbers (closing FD), so
// that placing one channel in the child cannot overwrite the other.
int above_channels(int fd) {
    if (fd < 0 || fd > CHILD_RESULT_FD) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, CHILD_RESULT_FD + 1);
    ::close(fd);
    return moved;
}

// Starts the executable at PATH as method METHOD with ARGS and collects what
// it reports on its result channel.
void spawn_method(const std::string &path, const std::string &method, const std::vector<Arg> &args,
                  Result &res) {
    Writer w;
    w.magic(ARGS_MAGIC);
    put_args(w, args);

    // The arguments go in a memory file so that a method which never reads
    // them cannot block the caller; results come back over a pipe. Both stay
    // clear of the standard descriptors, which the child gets anew.
    int argfd = above_channels(::memfd_create("adm-args", MFD_CLOEXEC));
    int resp[2] = {-1, -1};
    if (argfd < 0 || !write_all(argfd, w.data()) || ::lseek(argfd, 0, SEEK_SET) != 0 ||
        ::pipe2(resp, O_CLOEXEC) != 0 || (resp[1] = above_channels(resp[1])) < 0) {
        res.failure = std::string("cannot pass arguments: ") + std::strerror(errno);
        for (int fd : {argfd, resp[0], resp[1]})
            if (fd >= 0) ::close(fd);
        return;
    }

    std::vector<std::string> env = {"ADM_ARGS_FD=" + std::to_string(CHILD_ARGS_FD),
                                    "ADM_RESULT_FD=" + std::to_string(CHILD_RESULT_FD),
                                    "ADM_CLASSPATH=" + join_dirs(class_dirs())};
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "ADM_ARGS_FD=", 12) && std::strncmp(*e, "ADM_RESULT_FD=", 14) &&
            std::strncmp(*e, "ADM_CLASSPATH=", 14))
            env.push_back(*e);
    std::vector<char *> envp;
    for (auto &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(method.c_str()), nullptr};

    // The child keeps the standard descriptors and its two channels only:
    // whatever else the caller holds open (descriptors it inherited itself
    // included) must not reach methods and the daemons they may start. Its
    // standard output goes to standard error so that nothing a method or
    // its commands print can mix with the caller's own output.
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&fa);
    ::posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&fa, 2, 1);
    ::posix_spawn_file_actions_adddup2(&fa, argfd, CHILD_ARGS_FD);
    ::posix_spawn_file_actions_adddup2(&fa, resp[1], CHILD_RESULT_FD);
    ::posix_spawn_file_actions_addclosefrom_np(&fa, CHILD_RESULT_FD + 1);
    ::posix_spawnattr_init(&attr);
    pid_t pid;
    int rc = ::posix_spawn(&pid, path.c_str(), &fa, &attr, argv, envp.data());
    ::posix_spawn_file_actions_destroy(&fa);
    ::posix_spawnattr_destroy(&attr);
    ::close(argfd);
    ::close(resp[1]);
    if (rc != 0) {
        res.failure = "cannot run " + path + ": " + std::strerror(rc);
        ::close(resp[0]);
        return;
    }
    std::string records;
    read_all(resp[0], records);
    ::close(resp[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}

    bool hello = false, ended = false;
    bool wellformed = fold_results(records, res, hello, ended);
    if (WIFSIGNALED(status)) {
        res.failure = "method " + method + " " + signal_text(WTERMSIG(status));
    } else if (!wellformed) {
        res.failure = "method " + method + " sent malformed results";
    } else if (!hello || !ended) {
        res.failure = "method " + method + " ended without the framework (status " +
                      std::to_string(WEXITSTATUS(status)) + ")";
    } else if (WEXITSTATUS(status) > 1) {
        res.failure = "method " + method + " ended with status " + std::to_string(WEXITSTATUS(status));
    } else {
        res.exit = WEXITSTATUS(status);
        return;
    }
    res.exit = 2;
}

Result run_local(const std::string &cls, const std::string &method, const std::vector<Arg> &args) {
    Result res;
    res.host = own_host();
    res.cls = cls;
    res.method = method;
    std::string path;
    res.failure = find_method(cls, method, res.cls, path);
    if (res.failure.empty()) spawn_method(path, method, args, res);
    if (!res.failure.empty()) res.exit = 2;
    return res;
}

}  // namespace

std::vector<std::string> split(const std::string &s, char sep, bool skip_empty) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() || !skip_empty) out.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string signal_text(int sig) {
    const char *d = ::strsignal(sig);
    return "killed by signal " + std::to_string(sig) + (d ? std::string(" (") + d + ")" : "");
}

bool valid_word(const std::string &word) {
    if (word.empty() || word.size() > 255) return false;
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::vector<std::string> class_dirs() {
    std::vector<std::string> dirs;
    if (const char *cp = std::getenv("ADM_CLASSPATH"); cp && *cp) {
        for (auto &d : split(cp, ':', true)) dirs.push_back(d);
        return dirs;
    }
    // An installed adm (PREFIX/bin/adm) has its methods in PREFIX/lib/adm/
    // classes and looks nowhere else; one run from the build tree has them
    // in build/classes.
    std::string here = self_dir();
    for (const char *rel : {"/../lib/adm/classes", "/../classes"}) {
        char buf[PATH_MAX];
        if (::realpath((here + rel).c_str(), buf) && is_dir(buf)) {
            dirs.push_back(buf);
            break;
        }
    }
    return dirs;
}

std::string data_file(const std::string &name) { return self_dir() + "/../share/adm/" + name; }

std::vector<std::pair<std::string, std::string>> installed_methods(const std::string &only_class) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto &dir : class_dirs())
        for (const auto &cls : word_entries(dir)) {
            if ((!only_class.empty() && cls != only_class) || !is_dir(dir + "/" + cls)) continue;
            for (const auto &m : word_entries(dir + "/" + cls))
                if (is_method(dir + "/" + cls + "/" + m)) found.emplace_back(cls, m);
        }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::string own_host() {
    char buf[257] = {0};
    if (::gethostname(buf, sizeof buf - 1) != 0) return "";
    return buf;
}

bool valid_host(const std::string &host) {
    if (host.empty() || host.size() > 255 || host[0] == '-') return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr(".-_:%[]", c) != nullptr;
    });
}

std::string printable(const std::string &text, size_t limit) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

std::string check_arg_names(const std::vector<Arg> &args) {
    for (const Arg &a : args)
        if (a.name.empty() || a.name.size() > 255 || a.name.find('\0') != std::string::npos)
            return "invalid argument name \"" + printable(a.name, 64) + "\"";
    return "";
}

Result run_method(const std::string &host, const std::string &cls, const std::string &method,
                  const std::vector<Arg> &args) {
    // This host by its own name or as localhost runs here, without a transport.
    bool here = host.empty() || host == own_host() || host == "localhost";
    std::string refused = check_arg_names(args);
    // A host text goes to the transport as a program argument: refuse
    // anything that is not a host name or address before it can start.
    if (refused.empty() && !here && !valid_host(host))
        refused = "invalid host name \"" + printable(host, 64) + "\"";
    if (!refused.empty()) {
        Result res;
        res.host = here ? own_host() : host, res.cls = cls, res.method = method;
        res.failure = refused;
        return res;
    }
    if (here) return run_local(cls, method, args);
    return run_remote(host, cls, method, args);
}

int serve_agent(int in, int out) {
    std::string req;
    Result res;
    res.host = own_host();
    Reader r(req);
    char t;
    std::vector<Arg> args;
    if (!read_all(in, req) || !r.magic(REQUEST_MAGIC) || !r.tag(t) || t != TAG_REQUEST || !r.str(res.cls) ||
        !r.str(res.method) || !get_args(r, args)) {
        res.failure = "malformed request";
    } else if (std::string refused = check_arg_names(args); !refused.empty()) {
        res.failure = refused;
    } else {
        res = run_local(res.cls, res.method, args);
    }
    Writer w;
    put_result(w, res);
    return write_all(out, w.data()) ? 0 : 2;
}

}  // namespace adm
