// Registry file handling shared by both registries, and the word/code
// conversions.
#include "util.h"

#include "launcher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher {
namespace {

// The blanks that separate words. A fixed set rather than isspace(), so the
// caller's locale cannot change how a registry reads.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept : fd_(other.release()) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool read_all(int fd, std::string &text) {
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
}

bool write_all(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Words grouped into entries; an incomplete group at the end is no entry.
std::vector<Entry> parse_entries(const std::string &text, std::size_t fields) {
    std::vector<Entry> entries;
    Entry current;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (i == start) break;
        current.emplace_back(text, start, i - start);
        if (current.size() == fields) {
            entries.push_back(std::move(current));
            current.clear();
        }
    }
    return entries;
}

std::string format_entries(const std::vector<Entry> &entries) {
    std::string out;
    for (const Entry &e : entries) {
        for (std::size_t f = 0; f < e.size(); ++f) {
            if (f) out += ' ';
            out += e[f];
        }
        out += '\n';
    }
    return out;
}

std::string dir_of(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// "/usr/zanth/etc/appreg.db" is locked through
// "/usr/zanth/etc/.appreg.db.lock": a file of its own, because the rename
// replaces the registry's inode and a lock on the old inode would not exclude a
// process that opened the new one.
std::string lock_path_of(const std::string &path) {
    std::size_t slash = path.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, base) + "." + path.substr(base) + ".lock";
}

// Opens and locks the lock file of a registry whose status is REG. The lock
// is a write lock, which only a descriptor open for writing can hold, and
// the lock file has the registry's own mode, owner and group: whoever may
// change the registry may take the lock, and nobody else can hold up a
// change. The lock is held from the read to the rename, so that two changes
// are applied one after the other and neither is lost. An invalid Fd when
// the lock cannot be had.
Fd open_lock(const std::string &registry, const struct stat &reg) {
    const mode_t mode = reg.st_mode & 0666;
    Fd lock(open(lock_path_of(registry).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode));
    if (lock.get() < 0) return lock;
    // The creator's umask must not decide who may change the registry; a lock
    // file left by an older rule is brought in line by whoever may do so.
    struct stat st;
    if (fstat(lock.get(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == geteuid() || geteuid() == 0)) {
        if ((st.st_uid != reg.st_uid || st.st_gid != reg.st_gid) &&
            fchown(lock.get(), reg.st_uid, reg.st_gid) != 0) {
            // Not permitted: the lock file stays ours, as the registry would.
        }
        if ((st.st_mode & 07777) != mode && fchmod(lock.get(), mode) != 0) {
            // Not permitted either; the lock itself still works.
        }
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    while (fcntl(lock.get(), F_SETLKW, &whole) != 0)
        if (errno != EINTR) return Fd(-1);
    return lock;
}

}  // namespace

bool read_entries(const char *path, std::size_t fields, std::vector<Entry> &entries) {
    Fd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    std::string text;
    if (!read_all(fd.get(), text)) return false;
    entries = parse_entries(text, fields);
    return true;
}

int rewrite_registry(const char *path, std::size_t fields,
                     const std::function<int(std::vector<Entry> &, bool &keep_old)> &change) {
    const std::string registry(path);

    // The registry must exist already: nothing, not even a lock file, is
    // made beside a registry that is missing.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return ADMI_FAILURE;
    Fd lock = open_lock(registry, st);
    if (lock.get() < 0) return ADMI_FAILURE;

    Fd old(open(path, O_RDONLY | O_CLOEXEC));
    if (old.get() < 0) return ADMI_FAILURE;
    std::string text;
    if (fstat(old.get(), &st) != 0 || !read_all(old.get(), text)) return ADMI_FAILURE;
    std::vector<Entry> entries = parse_entries(text, fields);

    bool keep_old = false;
    int result = change(entries, keep_old);
    if (keep_old) return result;
    const std::string out = format_entries(entries);

    std::string tmp_name = dir_of(registry) + "/adminXXXXXX";
    Fd tmp(mkostemp(tmp_name.data(), O_CLOEXEC));
    if (tmp.get() < 0) return ADMI_FAILURE;

    // The new file gets the old one's owner where we may give it, then the old
    // mode (after chown, which may clear set-id bits).
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
        if (fchown(tmp.get(), st.st_uid, st.st_gid) != 0) {
            // Not permitted: the file stays ours, which is who could rewrite it.
        }
    }
    bool ok =
        write_all(tmp.get(), out) && fchmod(tmp.get(), st.st_mode & 07777) == 0 && fsync(tmp.get()) == 0;
    ok = close(tmp.release()) == 0 && ok;
    if (!ok || rename(tmp_name.c_str(), path) != 0) {
        unlink(tmp_name.c_str());
        return ADMI_FAILURE;
    }

    // Make the rename itself durable; the change is already visible either way.
    Fd dir(open(dir_of(registry).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());
    return result;
}

int copy_out(const std::string &value, char *dst, std::size_t len) {
    if (value.size() < len) {
        std::memcpy(dst, value.c_str(), value.size() + 1);
        return ADMI_SUCCESS;
    }
    std::memcpy(dst, value.data(), len - 1);
    dst[len - 1] = '\0';
    return ADMI_TRUNCATED;
}

int check_word(const std::string &word) {
    if (word.empty()) return ADMI_NULL_ARG;
    if (word.size() > kMaxWord) return ADMI_FAILURE;
    for (char c : word)
        if (is_blank(c)) return ADMI_FAILURE;
    return ADMI_SUCCESS;
}

int check_word(const char *word) { return word ? check_word(std::string(word)) : ADMI_NULL_ARG; }

char *dup_string(const std::string &s) {
    char *copy = static_cast<char *>(std::malloc(s.size() + 1));
    if (copy) std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

char **dup_list(const std::vector<const std::string *> &strings) {
    char **list = static_cast<char **>(std::calloc(strings.size() + 1, sizeof(char *)));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        list[i] = dup_string(*strings[i]);
        if (!list[i]) {
            for (std::size_t j = 0; j < i; ++j) std::free(list[j]);
            std::free(list);
            return nullptr;
        }
    }
    return list;
}

}  // namespace launcher

namespace {

struct Word {
    const char *word;
    int code;
};

const Word kMethodWords[] = {{"class", ADMA_CLASS_METHOD}, {"instance", ADMA_INSTANCE_METHOD}};
const Word kIconWords[] = {{"xbm", ADMC_ICON_XBM}, {"cde", ADMC_ICON_CDE}};
const Word kNameserviceWords[] = {{"ufs", ADMI_NS_UFS},
                                  {"nis", ADMI_NS_NIS},
                                  {"nisplus", ADMI_NS_NISPLUS},
                                  {"dns", ADMI_NS_DNS},
                                  {"any", ADMI_NS_ANY}};

template <std::size_t N>
int code_of(const Word (&table)[N], const char *word) {
    if (word)
        for (const Word &w : table)
            if (std::strcmp(w.word, word) == 0) return w.code;
    return -1;
}

template <std::size_t N>
const char *word_of(const Word (&table)[N], int code) {
    for (const Word &w : table)
        if (w.code == code) return w.word;
    return "unknown";
}

}  // namespace

extern "C" {

int string_to_method(const char *word) { return code_of(kMethodWords, word); }
int string_to_icon(const char *word) { return code_of(kIconWords, word); }
int string_to_nameservice(const char *word) { return code_of(kNameserviceWords, word); }

const char *method_to_string(int method_type) { return word_of(kMethodWords, method_type); }
const char *icon_to_string(int icon_type) { return word_of(kIconWords, icon_type); }
const char *nameservice_to_string(int nameservice) { return word_of(kNameserviceWords, nameservice); }

const char *admin_result_text(int code) {
    switch (code) {
        case ADMI_SUCCESS:
            return "success";
        case ADMI_NULL_ARG:
            return "a required argument is missing or empty";
        case ADMI_REGISTERED:
            return "already registered";
        case ADMI_NOT_REGISTERED:
            return "not registered";
        case ADMI_TRUNCATED:
            return "value cut to the buffer size";
        case ADMI_FAILURE:
            return "failed: registry unreadable or not rewritten, entry missing, "
                   "bad field value or object name";
        default:
            return "unknown result";
    }
}

}  // extern "C"
