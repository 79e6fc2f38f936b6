#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "hostcfg.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int sync_dir(const std::string &dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int r = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return r;
}

}  // namespace

int read_db(const char *path, char *buf, size_t size) {
    if (!path || !buf || size == 0) return EINVAL;
    FILE *f = std::fopen(path, "re");
    if (!f) return errno;
    std::string entry;
    char *line = nullptr;
    size_t cap = 0;
    errno = 0;
    for (ssize_t n; (n = ::getline(&line, &cap, f)) >= 0;) {
        size_t b = 0, e = static_cast<size_t>(n);
        while (b < e && blank(line[b])) ++b;
        while (e > b && blank(line[e - 1])) --e;
        if (b < e && line[b] != '#') {
            entry.assign(line + b, e - b);
            break;
        }
    }
    int err = std::ferror(f) ? (errno ? errno : EIO) : 0;
    std::free(line);
    std::fclose(f);
    if (err) return err;
    if (entry.size() >= size) return EOVERFLOW;
    std::memcpy(buf, entry.c_str(), entry.size() + 1);
    return 0;
}

int replace_db(const char *path, const char *contents) {
    if (!path || !*path || !contents) return EINVAL;
    std::string target = path;
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old;
    bool existed = ::stat(path, &old) == 0;
    if (!existed && errno != ENOENT) return errno;
    if (existed && !S_ISREG(old.st_mode)) return EISDIR;

    std::string tmpl = dir + "/." + base + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    std::string text = contents;
    if (text.empty() || text.back() != '\n') text.push_back('\n');

    int err = 0;
    for (size_t off = 0; off < text.size() && !err;) {
        ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        else off += static_cast<size_t>(n);
    }
    mode_t mode = existed ? (old.st_mode & 07777) : 0644;
    if (!err && ::fchmod(fd, mode) != 0) err = errno;
    // Keeping the owner needs privileges; a file that could not keep it is
    // still complete and correct, so that failure is not an error.
    if (!err && existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)!::fchown(fd, old.st_uid, old.st_gid);
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmpl.c_str(), path) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.c_str());
        return err;
    }
    // The rename is on disk only once the directory is; an error here
    // leaves the new file in place, so it is not reported.
    sync_dir(dir);
    return 0;
}
