#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "hostcfg_switch.h"

namespace {

int read_fd(int fd, std::string &text) {
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        text.append(buf, static_cast<size_t>(n));
    }
}

int write_fd(int fd, const std::string &text) {
    for (size_t off = 0; off < text.size();) {
        ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        off += static_cast<size_t>(n);
    }
    return 0;
}

// The contents of the regular file open at FD, which is closed; its status
// in ST. 0, or the error number (EISDIR for anything but a regular file).
int read_regular(int fd, struct stat &st, std::string &text) {
    int r = ::fstat(fd, &st) != 0    ? errno
            : !S_ISREG(st.st_mode)   ? EISDIR
            : read_fd(fd, text) != 0 ? errno
                                     : 0;
    ::close(fd);
    return r;
}

// Closes FD and gives back CODE, errno as it was.
int closing(int fd, int code) {
    int e = errno;
    ::close(fd);
    errno = e;
    return code;
}

// Temporary files made so far; removed on failure, errno kept.
struct Scratch {
    std::string saved, work;
    int fail(int code) {
        int e = errno;
        if (!saved.empty()) ::unlink(saved.c_str());
        if (!work.empty()) ::unlink(work.c_str());
        errno = e;
        return code;
    }
};

}  // namespace

int install_switch_template(const char *template_path) {
    if (!template_path) {
        errno = EINVAL;
        return -4;
    }
    // A switch file that is a symbolic link is replaced at its target.
    std::string target = SWITCH_FILE;
    char real[PATH_MAX];
    struct stat lst;
    if (::lstat(SWITCH_FILE, &lst) == 0 && S_ISLNK(lst.st_mode) && ::realpath(SWITCH_FILE, real))
        target = real;
    std::string dir = target.substr(0, target.rfind('/'));
    if (dir.empty()) dir = "/";
    std::string base = target.substr(target.rfind('/') + 1);
    Scratch s;

    std::string old;
    struct stat st;
    bool existed = false;
    int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) return -1;
    if (fd >= 0) {
        existed = true;
        int r = read_regular(fd, st, old);
        if (r != 0) {
            errno = r;
            return -1;
        }
    }

    std::string saved = dir + "/." + base + ".save.XXXXXX";
    fd = ::mkostemp(saved.data(), O_CLOEXEC);
    if (fd < 0) return -2;
    s.saved = saved;
    if (write_fd(fd, old) != 0 || ::fsync(fd) != 0) return s.fail(closing(fd, -3));
    if (::close(fd) != 0) return s.fail(-3);

    std::string text;
    fd = ::open(template_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return s.fail(-4);
    struct stat tst;
    if (int r = read_regular(fd, tst, text)) {
        errno = r;
        return s.fail(-4);
    }

    std::string work = dir + "/." + base + ".work.XXXXXX";
    fd = ::mkostemp(work.data(), O_CLOEXEC);
    if (fd < 0) return s.fail(-5);
    s.work = work;
    mode_t mode = existed ? (st.st_mode & 07777) : 0644;
    if (write_fd(fd, text) != 0 || ::fchmod(fd, mode) != 0) return s.fail(closing(fd, -6));
    // Keeping the owner needs privileges; without them the file is still
    // complete and correct.
    if (existed && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
        (void)!::fchown(fd, st.st_uid, st.st_gid);
    if (::fsync(fd) != 0) return s.fail(closing(fd, -7));
    if (::close(fd) != 0) return s.fail(-7);

    if (::unlink(saved.c_str()) != 0) return s.fail(-9);
    s.saved.clear();
    if (::rename(work.c_str(), target.c_str()) != 0) return s.fail(-8);
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}
