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

// The file a boot-time file's path stands for: the path itself, or the end
// of the chain of symbolic links it starts (which need not exist yet).
// 0: TARGET set; otherwise the error number (ELOOP for a chain that does
// not end).
int resolve_links(const std::string &path, std::string &target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;
        link.resize(static_cast<size_t>(n));
        size_t slash = target.rfind('/');
        if (link[0] == '/' || slash == std::string::npos)
            target = link;
        else
            target = target.substr(0, slash + 1) + link;
    }
    return ELOOP;
}

// 0 for a plain file, else what read_db and replace_db say of it.
int not_plain(const struct stat &st) {
    if (S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : DB_NOT_REGULAR;
}

int sync_dir(const std::string &dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int r = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return r;
}

}  // namespace

const char *db_strerror(int err) { return err == DB_NOT_REGULAR ? "not a regular file" : std::strerror(err); }

int read_db(const char *path, char *buf, size_t size) {
    if (!path || !buf || size == 0) return EINVAL;
    // Only a plain file is read: a FIFO would block the method for ever
    // and a device could do anything on open. The check is made again on
    // the open file, which O_NONBLOCK keeps from waiting for a writer.
    struct stat st;
    if (::stat(path, &st) != 0) return errno;
    if (int err = not_plain(st)) return err;
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    if (int err = ::fstat(fd, &st) != 0 ? errno : not_plain(st)) {
        ::close(fd);
        return err;
    }
    FILE *f = ::fdopen(fd, "r");
    if (!f) {
        int err = errno;
        ::close(fd);
        return err;
    }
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
    // A boot-time file that is a symbolic link keeps being one: the file it
    // points to gets the new text, written beside it.
    std::string target;
    if (int err = resolve_links(path, target)) return err;
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old;
    bool existed = ::stat(target.c_str(), &old) == 0;
    if (!existed && errno != ENOENT) return errno;
    if (existed && not_plain(old)) return not_plain(old);

    std::string tmpl = dir + "/." + base + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    std::string text = contents;
    if (text.empty() || text.back() != '\n') text.push_back('\n');

    int err = 0;
    for (size_t off = 0; off < text.size() && !err;) {
        ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            err = errno;
        else
            off += static_cast<size_t>(n);
    }
    mode_t mode = existed ? (old.st_mode & 07777) : 0644;
    if (!err && ::fchmod(fd, mode) != 0) err = errno;
    // Keeping the owner needs privileges; a file that could not keep it is
    // still complete and correct, so that failure is not an error.
    if (!err && existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)!::fchown(fd, old.st_uid, old.st_gid);
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmpl.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.c_str());
        return err;
    }
    // The rename is on disk only once the directory is; an error here
    // leaves the new file in place, so it is not reported.
    sync_dir(dir);
    return 0;
}
