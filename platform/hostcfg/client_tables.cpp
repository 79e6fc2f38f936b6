/*
 * Puts single entries into line-based system tables: two forms of mount table and a hosts file.
 * mntadd and mntadd4x pass their fields to put_fields, which joins them with spaces, while
 * set_hosts builds its own line; all end in put_entry, which swaps one line or appends it and
 * hands the full text to replace_db. Fields are checked before the file is read, so a refused one
 * changes nothing.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostcfg.h"
#include "hostcfg_client.h"

namespace {

// White space inside a field would make columns split it in two on the next read, shifting the
// ones after it.
bool word(const char *s) { return s && *s && !std::strpbrk(s, " \t\n\r\v\f"); }

// The lines of the file at PATH (none when it does not exist). False, with
// errno set, when it exists and cannot be read.
bool read_lines(const char *path, std::vector<std::string> &lines) {
    lines.clear();
    FILE *f = std::fopen(path, "re");
    if (!f) return errno == ENOENT;
    char *line = nullptr;
    size_t cap = 0;
    errno = 0;
    for (ssize_t n; (n = ::getline(&line, &cap, f)) >= 0;) {
        std::string l(line, static_cast<size_t>(n));
        if (!l.empty() && l.back() == '\n') l.pop_back();
        lines.push_back(l);
    }
    bool ok = !std::ferror(f);
    // Saved before free and fclose can change it; EIO stands in when no cause was recorded.
    int e = errno ? errno : EIO;
    std::free(line);
    std::fclose(f);
    if (!ok) errno = e;
    return ok;
}

// A "#" ends the line only where a column would start: "a b #c" gives "a" and "b", but "a#b" is
// one column.
std::vector<std::string> columns(const std::string &line) {
    std::vector<std::string> cols;
    size_t i = 0;
    while (true) {
        i = line.find_first_not_of(" \t", i);
        if (i == std::string::npos || line[i] == '#') break;
        size_t e = line.find_first_of(" \t", i);
        cols.push_back(line.substr(i, e == std::string::npos ? std::string::npos : e - i));
        if (e == std::string::npos) break;
        i = e;
    }
    return cols;
}

// Puts ENTRY in place of the first line whose column KEY_COL is KEY (with
// the comment lines and blanks skipped), or appends it, and replaces the
// file whole.
int put_entry(const char *path, const std::string &entry, size_t key_col, const std::string &key) {
    std::vector<std::string> lines;
    if (!read_lines(path, lines)) return -1;
    bool placed = false;
    for (auto &l : lines) {
        auto cols = columns(l);
        if (cols.size() > key_col && cols[key_col] == key) {
            l = entry;
            placed = true;
            break;
        }
    }
    if (!placed) lines.push_back(entry);
    std::string text;
    // Every line gets a newline, also a last one that had none.
    for (auto &l : lines) text += l + "\n";
    if (int e = replace_db(path, text.c_str())) {
        errno = e == DB_NOT_REGULAR ? EINVAL : e;
        return -1;
    }
    return 0;
}

// KEY_COL counts from 0 and must lie within FIELDS, or the key stays empty.
int put_fields(const char *path, std::initializer_list<const char *> fields, size_t key_col) {
    std::string entry, key;
    size_t i = 0;
    for (const char *f : fields) {
        if (!word(f)) {
            errno = EINVAL;
            return -1;
        }
        if (i) entry += ' ';
        entry += f;
        if (i++ == key_col) key = f;
    }
    return put_entry(path, entry, key_col, key);
}

}  // namespace

int mntadd(const char *vfstab, const char *special, const char *fsckdev, const char *mountp,
           const char *fstype, const char *fsckpass, const char *automnt, const char *options) {
    if (!vfstab) {
        errno = EINVAL;
        return -1;
    }
    // A swap entry has no mount point; its device tells it apart.
    size_t key = mountp && std::strcmp(mountp, "-") == 0 ? 0 : 2;
    // Column 2 is the mount point and column 0 the device. A null MOUNTP selects column 2 and is
    // then refused by word.
    return put_fields(vfstab, {special, fsckdev, mountp, fstype, fsckpass, automnt, options}, key);
}

int mntadd4x(const char *fstab, const char *fsname, const char *dir, const char *type, const char *opts,
             const char *freq, const char *passno) {
    if (!fstab) {
        errno = EINVAL;
        return -1;
    }
    return put_fields(fstab, {fsname, dir, type, opts, freq, passno}, 1);
}

int set_hosts(const char *hosts, const char *addr, const char *name) {
    if (!hosts || !addr) {
        errno = EINVAL;
        return -1;
    }
    // No address means nothing to enter, which is success.
    if (!*addr) return 0;
    unsigned char bin[16];
    // Sixteen bytes hold the longer, IPv6 form; only the verdict of the parse is used. A "#" in
    // the name would begin a comment.
    if ((::inet_pton(AF_INET, addr, bin) != 1 && ::inet_pton(AF_INET6, addr, bin) != 1) || !word(name) ||
        std::strchr(name, '#')) {
        errno = EINVAL;
        return -1;
    }
    // The address is the key, so its first existing line is replaced whole, with any further names
    // on it.
    return put_entry(hosts, std::string(addr) + "\t" + name, 0, addr);
}
