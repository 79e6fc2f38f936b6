/*
 * Builds parts of a host's file tree: directories, copied files, symbolic links, device nodes, a
 * random host id and the time zone. The public functions return 0, or -1 with the reason in errno;
 * mkdir_path adds -3 for a directory that already exists, which its callers here take as success.
 * copyfile and setser write through write_whole, which, like mklink, prepares the new object under
 * a temporary name beside the target and renames it into place. append_line instead writes to the
 * file directly.
 */
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "hostcfg.h"
#include "hostcfg_client.h"

namespace {

// Cuts off the last part of PATH: "a" gives ".", "/a" gives "/" and "/a/b" gives "/a".
std::string parent_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than it was given, so the loop moves on by what was taken and tries
// again after a signal.
bool write_all(int fd, const char *data, size_t size) {
    for (size_t off = 0; off < size;) {
        ssize_t n = ::write(fd, data + off, size - off);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

// Replaces PATH whole with SIZE bytes of DATA and mode MODE, through a
// temporary file in the same directory, so that PATH is never partly written.
int write_whole(const std::string &path, const char *data, size_t size, mode_t mode) {
    // Sharing the directory keeps both names on one file system, which rename needs to swap them
    // in one step.
    std::string tmpl = parent_of(path) + "/.adm.XXXXXX";
    // mkostemp fills in the X characters in place, so tmpl afterwards holds the real name for
    // rename and unlink.
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // fchmod sets the mode exactly, whatever the umask, and fsync gets the data to disk before the
    // rename shows it under PATH.
    bool ok = write_all(fd, data, size) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int e = errno;
    // close can still report a write error. It counts only if nothing failed before, so the caller
    // sees the first cause.
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        errno = e;
        return -1;
    }
    return 0;
}

bool read_all(const char *path, std::string &data, mode_t *mode) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Anything but a regular file, such as a directory or a device, is refused with EINVAL.
    int e = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (e) {
        ::close(fd);
        errno = e;
        return false;
    }
    *mode = st.st_mode & 07777;
    data.clear();
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

struct devnode {
    std::string name;
    mode_t kind;  // S_IFCHR or S_IFBLK
    unsigned major, minor;
    mode_t mode;
};

// The nodes of one device group; false for a group not known.
bool group_nodes(const std::string &group, std::vector<devnode> &out) {
    if (group == "std") {
        out.insert(out.end(), {{"console", S_IFCHR, 5, 1, 0620},
                               {"tty", S_IFCHR, 5, 0, 0666},
                               {"null", S_IFCHR, 1, 3, 0666},
                               {"zero", S_IFCHR, 1, 5, 0666},
                               {"mem", S_IFCHR, 1, 1, 0640},
                               {"kmem", S_IFCHR, 1, 2, 0640},
                               {"random", S_IFCHR, 1, 8, 0666},
                               {"urandom", S_IFCHR, 1, 9, 0666}});
        return true;
    }
    // "pty" or "win" and a digit from 0 to 2 stands for a block of sixteen units. "pty1" gives
    // ptyq0 to ptyqf and ttyq0 to ttyqf, all on minors 16 to 31.
    if (group.size() == 4 && (group.compare(0, 3, "pty") == 0 || group.compare(0, 3, "win") == 0) &&
        group[3] >= '0' && group[3] <= '2') {
        unsigned n = static_cast<unsigned>(group[3] - '0');
        static const char hex[] = "0123456789abcdef";
        for (unsigned i = 0; i < 16; ++i) {
            if (group[0] == 'p') {
                // The older pseudo-terminal pairs: masters on major 2, slaves on 3.
                char letter = static_cast<char>('p' + n);
                out.push_back({std::string("pty") + letter + hex[i], S_IFCHR, 2, n * 16 + i, 0666});
                out.push_back({std::string("tty") + letter + hex[i], S_IFCHR, 3, n * 16 + i, 0666});
            } else {
                // Window devices are realised by the virtual consoles.
                unsigned w = n * 16 + i;
                // Minor 0 of major 4 is the current console, so unit w takes minor w + 1: "win2"
                // gives win32 to win47 on minors 33 to 48.
                out.push_back({"win" + std::to_string(w), S_IFCHR, 4, w + 1, 0620});
            }
        }
        return true;
    }
    return false;
}

}  // namespace

int mkdir_path(const char *path) {
    if (!path || !*path) {
        errno = EINVAL;
        return -1;
    }
    struct stat st;
    if (::stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return -3;
        errno = ENOTDIR;
        return -1;
    }
    std::string p = path;
    // Each slash, and the end of the path, closes a prefix to create: "/a/b" makes "/a", then
    // "/a/b". Starting at 1 skips the leading slash.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != '/') continue;
        std::string part = p.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    }
    // The loop lets EEXIST pass, which a plain file in the last place also causes, so the result
    // is checked once more.
    if (::stat(path, &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}

// The file holds the id as four raw bytes in host byte order, not as text, and each successful
// call replaces it with a new random one.
int setser(const char *path) {
    if (!path || !*path) {
        errno = EINVAL;
        return -1;
    }
    uint32_t id = 0;
    // 0 and all ones are no host id.
    while (id == 0 || id == UINT32_MAX)
        if (::getrandom(&id, sizeof id, 0) != sizeof id) return -1;
    int r = mkdir_path(parent_of(path).c_str());
    if (r != 0 && r != -3) return -1;
    return write_whole(path, reinterpret_cast<const char *>(&id), sizeof id, 0644);
}

// Carries over contents and permission bits, but not owner or times. The whole source is held in
// memory, and a DST that is a symbolic link is itself replaced, not followed.
int copyfile(const char *dst, const char *src) {
    std::string data;
    mode_t mode;
    if (!dst || !src || !*dst) {
        errno = EINVAL;
        return -1;
    }
    if (!read_all(src, data, &mode)) return -1;
    return write_whole(dst, data.data(), data.size(), mode);
}

int mklink(const char *contents, const char *path) {
    if (!contents || !path || !*contents || !*path) {
        errno = EINVAL;
        return -1;
    }
    struct stat st;
    // Only a link may be replaced; without this test the rename below would silently take the
    // place of a regular file.
    if (::lstat(path, &st) == 0 && !S_ISLNK(st.st_mode)) {
        errno = EEXIST;
        return -1;
    }
    // A new link under a temporary name renamed over the old one: the path
    // is never without a link once it had one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t r;
        if (::getrandom(&r, sizeof r, 0) != sizeof r) return -1;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", r);
        std::string tmp = parent_of(path) + "/.adm-link." + suffix;
        if (::symlink(contents, tmp.c_str()) != 0) {
            // The random name is already taken, so another one is tried.
            if (errno == EEXIST) continue;
            return -1;
        }
        if (::rename(tmp.c_str(), path) != 0) {
            int e = errno;
            ::unlink(tmp.c_str());
            errno = e;
            return -1;
        }
        return 0;
    }
    errno = EEXIST;
    return -1;
}

int modify_timezone(const char *, const char *rootpath, const char *timezone) {
    if (!rootpath || !timezone || !*rootpath) {
        errno = EINVAL;
        return -1;
    }
    // An empty zone means leave the setting as it is.
    if (!*timezone) return 0;
    std::string tz = timezone;
    // The zone becomes part of a path below the zoneinfo directory and must not climb out of it.
    // With a slash added at both ends, one search finds ".." in any position: "a/.." becomes
    // "/a/../" and is refused, while "a..b" passes.
    if (tz[0] == '/' || tz.find_first_of(" \t\n\r") != std::string::npos ||
        ("/" + tz + "/").find("/../") != std::string::npos ||
        ("/" + tz + "/").find("/./") != std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    std::string root = rootpath;
    if (int e = replace_db((root + "/etc/timezone").c_str(), tz.c_str())) {
        errno = e == DB_NOT_REGULAR ? EINVAL : e;
        return -1;
    }
    // The link's target carries no ROOT prefix, so it resolves on the system that has ROOT as its
    // root directory.
    return mklink(("/usr/share/zoneinfo/" + tz).c_str(), (root + "/etc/localtime").c_str());
}

int makedevs(const char *devdir, const char *groups) {
    if (!devdir || !groups || !*devdir) {
        errno = EINVAL;
        return -1;
    }
    std::vector<devnode> nodes;
    std::string list = groups;
    for (size_t i = 0; (i = list.find_first_not_of(" \t", i)) != std::string::npos;) {
        size_t e = list.find_first_of(" \t", i);
        std::string g = list.substr(i, e == std::string::npos ? std::string::npos : e - i);
        // The whole list is resolved before the disk is touched, so an unknown group leaves DEVDIR
        // unchanged.
        if (!group_nodes(g, nodes)) {
            errno = EINVAL;
            return -1;
        }
        i = e == std::string::npos ? list.size() : e;
    }
    int r = mkdir_path(devdir);
    if (r != 0 && r != -3) return -1;
    std::string dir = devdir;
    for (const devnode &n : nodes) {
        std::string path = dir + "/" + n.name;
        dev_t dev = makedev(n.major, n.minor);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) {
            // A node with the right type and device number is kept as it is, its mode included.
            if ((st.st_mode & S_IFMT) == n.kind && st.st_rdev == dev) continue;
            if (S_ISDIR(st.st_mode)) {
                errno = EISDIR;
                return -1;
            }
            if (::unlink(path.c_str()) != 0) return -1;
        }
        // The umask trims the mode given to mknod; chmod then sets it in full.
        if (::mknod(path.c_str(), n.kind | n.mode, dev) != 0 || ::chmod(path.c_str(), n.mode) != 0) return -1;
    }
    return 0;
}

// TEXT is written as given, so the caller supplies the newline. A missing file is created.
int append_line(const char *path, const char *text) {
    FILE *f = std::fopen(path, "ae");
    if (!f) return -1;
    bool ok = std::fputs(text, f) >= 0 && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    int e = errno;
    if (std::fclose(f) != 0 && ok) return -1;
    if (!ok) {
        errno = e;
        return -1;
    }
    return 0;
}
