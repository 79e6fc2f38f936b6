// split_server_path: tells which server holds a path of this host and under
// which path there, or whether a directory lies in an automounted file
// system.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mntent.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "adm_sysinfo.h"
#include "dir_util.h"

static const char METHOD[] = "split_server_path";
static const char MSG_SET[] = "%1$s: Error setting framework argument: %2$s";

// Paths and names these answers are kept within.
constexpr size_t MAX_PATH = 1023, MAX_HOST = 255;
// Links followed in one resolve before it counts as a cycle.
constexpr int MAX_LINKS = 40;
constexpr long AUTOFS_MAGIC = 0x0187;

static void set_output(const char *name, const std::string &value) {
    if (adm_args_set(name, ADM_STRING, value.size(), value.c_str()) != ADM_SUCCESS)
        dir_fail(20, ADM_CLEAN, MSG_SET, METHOD, name);
}

using Parts = std::vector<std::string>;

// The components of PATH; empty ones (from "//" or a final "/") are none.
static Parts components(const std::string &path) {
    Parts out;
    for (size_t i = 0; i < path.size();) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

static std::string joined(const Parts &parts, size_t from = 0, size_t to = std::string::npos) {
    std::string s;
    for (size_t i = from; i < parts.size() && i < to; ++i) s += "/" + parts[i];
    return s.empty() ? "/" : s;
}

// Drops "." and each ".." with the component before it. False for a ".."
// right below the root.
static bool normalise(Parts &parts, bool &changed) {
    Parts out;
    changed = false;
    for (const std::string &p : parts) {
        if (p == ".") {
            changed = true;
        } else if (p == "..") {
            if (out.empty()) return false;
            out.pop_back();
            changed = true;
        } else {
            out.push_back(p);
        }
    }
    parts = std::move(out);
    return true;
}

// How following or resolving a path ended.
enum Outcome { FOUND, MISSING, CYCLE };

// Follows PATH while it is a symbolic link; LINKS counts every link
// followed in this resolve. MISSING when PATH or a link target does not
// exist or a link cannot be read; CYCLE after too many links.
static Outcome follow(std::string &path, bool &followed, int &links) {
    followed = false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return MISSING;
    while (S_ISLNK(st.st_mode)) {
        if (++links > MAX_LINKS) return CYCLE;
        char target[1024];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return MISSING;
        std::string t(target, static_cast<size_t>(n));
        if (t[0] == '/')
            path = t;
        else
            path = path.substr(0, path.rfind('/') + 1) + t;
        if (path.size() > MAX_PATH || ::lstat(path.c_str(), &st) != 0) return MISSING;
        followed = true;
    }
    return FOUND;
}

// PATH without symbolic links, "." or ".." components, into OUT.
static Outcome resolve(std::string path, std::string &out) {
    int links = 0;
    for (;;) {
        Parts parts = components(path);
        bool changed;
        if (!normalise(parts, changed)) return MISSING;
        std::string prefix;
        bool restarted = false;
        for (size_t i = 0; i < parts.size() && !restarted; ++i) {
            prefix += "/" + parts[i];
            std::string p = prefix;
            bool followed;
            if (Outcome o = follow(p, followed, links); o != FOUND) return o;
            if (followed) {
                path = p + (i + 1 < parts.size() ? joined(parts, i + 1) : "");
                if (path.size() > MAX_PATH) return MISSING;
                restarted = true;
            }
        }
        if (!restarted) {
            out = prefix.empty() ? "/" : prefix;
            return FOUND;
        }
    }
}

// The mount table: /etc/mnttab, or on a host without one the kernel's.
static const char *mount_table() {
    return ::access("/etc/mnttab", F_OK) == 0 ? "/etc/mnttab" : "/proc/self/mounts";
}

// Whether mount point MNT holds PATH: the same path, or PATH below it.
static bool holds(const std::string &mnt, const std::string &path) {
    if (path.compare(0, mnt.size(), mnt) != 0) return false;
    return path.size() == mnt.size() || mnt == "/" || path[mnt.size()] == '/';
}

// The server and remote path of PATH, or why PATH cannot be resolved; a
// mount table or host name that cannot be read ends the method.
static Outcome locate(const std::string &path, std::string &server, std::string &remote) {
    const char *table = mount_table();
    FILE *f = ::setmntent(table, "re");
    if (!f)
        dir_fail(2, ADM_CLEAN, "%1$s: Could not read the mount table '%2$s': '%3$s'", METHOD, table,
                 std::strerror(errno));
    std::string resolved;
    if (Outcome o = resolve(path, resolved); o != FOUND) {
        ::endmntent(f);
        return o;
    }
    bool found = false;
    while (struct mntent *m = ::getmntent(f)) {
        if (std::strcmp(m->mnt_type, "nfs") != 0 && std::strcmp(m->mnt_type, "nfs4") != 0) continue;
        std::string mnt = m->mnt_dir, special = m->mnt_fsname;
        if (!holds(mnt, resolved)) continue;
        // A server given by an IPv6 address is written in brackets.
        size_t colon = special[0] == '[' ? special.find("]:") : special.find(':');
        if (colon == std::string::npos) continue;
        if (special[0] == '[') {
            server = special.substr(1, colon - 1);
            colon += 1;
        } else {
            server = special.substr(0, colon);
        }
        remote = special.substr(colon + 1);
        std::string rest = mnt == "/" ? resolved : resolved.substr(mnt.size());
        if (!rest.empty() && !remote.empty() && remote.back() == '/') remote.pop_back();
        remote += rest;
        if (remote.empty()) remote = "/";
        found = true;
        break;
    }
    ::endmntent(f);
    if (!found) {
        char host[MAX_HOST + 1];
        if (sysinfo(SI_HOSTNAME, host, sizeof host) <= 0)
            dir_fail(3, ADM_CLEAN, "%1$s: Could not read the host name: '%2$s'", METHOD,
                     std::strerror(errno));
        server = host;
        remote = resolved;
    }
    return FOUND;
}

// The server and remote path of PATH, which may end in components that do
// not exist yet. A cycle of links fails the split: no component made later
// could resolve it.
static bool split(const std::string &path, std::string &server, std::string &remote) {
    if (path.size() > MAX_PATH) return false;
    Parts parts = components(path), tail;
    for (Outcome o; (o = locate(joined(parts), server, remote)) != FOUND;) {
        if (o == CYCLE || parts.size() <= 1) return false;
        tail.insert(tail.begin(), parts.back());
        parts.pop_back();
    }
    if (tail.empty()) return true;
    struct stat st;
    if (::stat(joined(parts).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (remote.back() == '/') remote.pop_back();
    remote += joined(tail);
    return true;
}

int main() {
    adm_arg *arg;
    if (adm_args_geti("filename", ADM_STRING, &arg) == ADM_SUCCESS) {
        const char *value = arg->valuep ? arg->valuep : "";
        if (value[0] != '/') dir_fail(DIR_INVALID, ADM_CLEAN, MSG_INVALID, METHOD, value, "filename");
        std::string server, remote;
        if (!split(value, server, remote))
            dir_fail(4, ADM_CLEAN, "%1$s: The string '%2$s' is not a valid directory pathname", METHOD,
                     value);
        set_output("server", server);
        set_output("directory", remote);
        return 0;
    }
    if (adm_args_geti("directory", ADM_STRING, &arg) == ADM_SUCCESS) {
        std::string dir = arg->valuep ? arg->valuep : "";
        size_t slash = dir.rfind('/');
        bool automounted = false;
        struct statfs fs;
        if (slash != std::string::npos && ::statfs(dir.substr(0, slash).c_str(), &fs) == 0)
            automounted = fs.f_type == AUTOFS_MAGIC;
        set_output("directory", automounted ? "true" : "false");
        return 0;
    }
    dir_fail(DIR_MISSING, ADM_CLEAN, MSG_MISSING, METHOD, "filename");
}
