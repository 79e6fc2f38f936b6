/*
 * Withdraws the NFS export of one path, for one host or for all clients, from the running export
 * table and from the files read at boot. withdraw_share checks its arguments, runs exportfs for
 * each matching client of the running table, then rewrites the boot files as text. One set of
 * helpers parses exports entries, another parses share command lines, and entries that do not
 * match keep their wording. Paths are compared in canonical form and hosts through same_host. Once
 * a step has altered something, later errors are recorded as ADM_PARTIAL instead of ADM_CLEAN.
 */
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "adm_skel.h"
#include "hostcfg.h"
#include "hostcfg_columns.h"
#include "hostcfg_command.h"
#include "hostcfg_share.h"

namespace {

// withdraw_share returns these numbers through record, so none may be 0, its result for success.
enum { MSG_MISSING = 1, MSG_FAILED = 3, MSG_INVALID = 10, MSG_COMMAND = 37 };

// Records message N of system_msgs as the method's error, with CLEANUP.
template <typename... Args>
int record(int cleanup, int n, Args... args) {
    adm_cat_note(&adm_system_catalog, cleanup, n, args...);
    return n;
}

// The whole of a file; 0 or the error number (ENOENT: no such file).
int read_text(const char *path, std::string &text) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    // Opening a directory for reading succeeds, so the type is checked here, before any read.
    int bad = ::fstat(fd, &st) != 0  ? errno
              : S_ISDIR(st.st_mode)  ? EISDIR
              : !S_ISREG(st.st_mode) ? EINVAL
                                     : 0;
    if (bad) {
        ::close(fd);
        return bad;
    }
    text.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may overwrite errno, so the read error is kept first.
            int e = errno;
            ::close(fd);
            return e;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return 0;
}

// A path as the export tables compare it: without trailing slashes.
std::string canonical(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // "/export/a//" has become "/export/a" here, while "/" stays, because the loop stops at one
    // character.
    return p;
}

// Names are compared by spelling alone, ignoring case; an alias or address of the same machine
// does not match.
bool same_host(const std::string &a, const char *b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The carriage return counts as blank so that a line ending in CR LF leaves no stray character on
// its last word.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One entry of an exports file: the path, its client elements ("host(opts)",
// "(opts)" or "-opts" defaults) and a trailing comment.
struct ExportEntry {
    // Keeps its quotes and escapes, so that a rewritten entry can repeat it exactly.
    std::string path_token;  // as written
    std::string path;        // unescaped, canonical
    std::vector<std::string> elements;
    std::string comment;
};

// Splits a logical line; false for a blank or comment line.
bool parse_entry(const std::string &line, ExportEntry &e) {
    size_t i = 0, n = line.size();
    while (i < n && blank(line[i])) ++i;
    if (i == n || line[i] == '#') return false;
    size_t start = i;
    std::string value;
    // A quoted path may hold blanks. The quotes stay in path_token but not in the value that is
    // compared.
    if (line[i] == '"') {
        size_t close = line.find('"', i + 1);
        if (close == std::string::npos) close = n - 1;
        value = line.substr(i + 1, close - i - 1);
        i = close + 1;
    } else {
        while (i < n && !blank(line[i])) ++i;
        value = line.substr(start, i - start);
    }
    e.path_token = line.substr(start, i - start);
    e.path = canonical(unescape_octal(value));
    while (i < n) {
        while (i < n && blank(line[i])) ++i;
        if (i == n) break;
        // Only a "#" at the start of an element begins the comment; inside an element it is
        // ordinary text.
        if (line[i] == '#') {
            e.comment = line.substr(i);
            break;
        }
        size_t s = i;
        int depth = 0;
        // Blanks inside parentheses do not end an element: "a(rw, sync) b" gives "a(rw, sync)" and
        // "b". An unclosed parenthesis takes the rest of the line.
        while (i < n && (depth > 0 || !blank(line[i]))) {
            if (line[i] == '(')
                ++depth;
            else if (line[i] == ')' && depth > 0)
                --depth;
            ++i;
        }
        e.elements.push_back(line.substr(s, i - s));
    }
    return true;
}

// An element led by "-" sets defaults and names no client. "(opts)" alone does count as a client,
// with an empty name.
bool is_client(const std::string &element) { return element.empty() || element[0] != '-'; }

// "a(rw)" gives "a", and a name without options is returned whole. "(ro)" gives an empty name,
// which no host accepted by withdraw_share can match.
std::string client_name(const std::string &element) { return element.substr(0, element.find('(')); }

// The new text of an exports file with PATH withdrawn for HOST (null: all
// clients); CHANGED tells whether anything was withdrawn.
std::string withdraw_in_exports(const std::string &text, const std::string &path, const char *host,
                                bool &changed) {
    std::string out;
    size_t pos = 0;
    changed = false;
    while (pos < text.size()) {
        // A logical line runs on over lines that end in a backslash.
        size_t end = pos;
        std::string logical;
        for (;;) {
            size_t nl = text.find('\n', end);
            size_t stop = nl == std::string::npos ? text.size() : nl;
            std::string piece = text.substr(end, stop - end);
            end = nl == std::string::npos ? text.size() : nl + 1;
            // The backslash gives way to one blank, which keeps the words on either side apart.
            // With no text after it to join, it stays as written.
            if (!piece.empty() && piece.back() == '\\' && end < text.size()) {
                piece.pop_back();
                logical += piece + " ";
                continue;
            }
            logical += piece;
            break;
        }
        // The original bytes, continuation lines and newline included, so that an entry left alone
        // is copied exactly.
        std::string physical = text.substr(pos, end - pos);
        pos = end;
        ExportEntry e;
        if (!parse_entry(logical, e) || e.path != path) {
            out += physical;
            continue;
        }
        if (!host) {
            changed = true;
            continue;
        }
        std::vector<std::string> kept;
        for (const std::string &el : e.elements)
            if (!(is_client(el) && same_host(client_name(el), host))) kept.push_back(el);
        // Equal sizes mean that no client element names HOST, so the entry keeps its layout.
        if (kept.size() == e.elements.size()) {
            out += physical;
            continue;
        }
        changed = true;
        // Defaults alone name no client: "/srv -ro a(rw)" without a would keep only "-ro", so the
        // whole entry goes.
        if (std::none_of(kept.begin(), kept.end(), is_client)) continue;
        // The entry is rebuilt on one line: "/srv a(rw) b(ro) # x" without a becomes "/srv b(ro) #
        // x".
        std::string line = e.path_token;
        for (const std::string &el : kept) line += " " + el;
        if (!e.comment.empty()) line += " " + e.comment;
        out += line + "\n";
    }
    return out;
}

// The boot-time export files: the main file, then the "*.exports" files
// of its directory in name order.
std::vector<std::string> boot_export_files() {
    std::vector<std::string> files{SHARE_BOOT_TAB};
    std::vector<std::string> extra;
    // A directory that cannot be opened adds no files and is not an error; the two fixed files are
    // still listed.
    if (DIR *d = ::opendir(SHARE_BOOT_DIR)) {
        while (struct dirent *ent = ::readdir(d)) {
            std::string name = ent->d_name;
            if (name[0] != '.' && name.size() > 8 && name.compare(name.size() - 8, 8, ".exports") == 0)
                extra.push_back(std::string(SHARE_BOOT_DIR) + "/" + name);
        }
        ::closedir(d);
    }
    // readdir promises no order, so the names are sorted here.
    std::sort(extra.begin(), extra.end());
    files.insert(files.end(), extra.begin(), extra.end());
    // withdraw_share recognises this file by its name and reads it as share commands, not as
    // exports entries.
    files.push_back(SHARE_DFSTAB);
    return files;
}

// Splits a share command line at blanks, keeping double-quoted texts
// (descriptions) whole, quotes included.
std::vector<std::string> share_words(const std::string &line) {
    std::vector<std::string> words;
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && blank(line[i])) ++i;
        if (i == n || line[i] == '#') break;
        size_t s = i;
        bool quoted = false;
        // Quotes may open or close anywhere in a word, and an unclosed one takes the rest of the
        // line. The words of -d "home dirs" /a are three.
        while (i < n && (quoted || !blank(line[i]))) {
            if (line[i] == '"') quoted = !quoted;
            ++i;
        }
        words.push_back(line.substr(s, i - s));
    }
    return words;
}

// Empty parts are kept: "a::b" gives "a", "" and "b". An empty text gives one empty part, so the
// result is never empty.
std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> parts;
    size_t b = 0;
    for (size_t e; (e = s.find(sep, b)) != std::string::npos; b = e + 1) parts.push_back(s.substr(b, e - b));
    parts.push_back(s.substr(b));
    return parts;
}

std::string join(const std::vector<std::string> &parts, const char *sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

// The share command of one dfstab line with HOST taken out of its access
// lists: false when the line must go (it shares PATH and HOST is null, or
// no access list is left, which would open the share to every host);
// true with LINE unchanged or rewritten otherwise.
bool withdraw_in_share_line(std::string &line, const std::string &path, const char *host, bool &changed) {
    std::vector<std::string> w = share_words(line);
    if (w.empty()) return true;
    size_t slash = w[0].rfind('/');
    // The command may be written with its directory, so "/usr/sbin/share" counts too. Lines that
    // run anything else are left alone.
    if ((slash == std::string::npos ? w[0] : w[0].substr(slash + 1)) != "share") return true;
    size_t opts = 0, i = 1;
    // Options are read as pairs of flag and value. In "share -F nfs -o rw=a:b /x" i goes 1, 3, 5
    // and stops at the path, with opts at 4. Word 0 is the command, so opts 0 can stand for no -o.
    for (; i < w.size() && w[i].size() > 1 && w[i][0] == '-'; i += 2)
        if (w[i] == "-o") opts = i + 1;
    if (i >= w.size() || canonical(w[i]) != path) return true;
    if (!host) {
        changed = true;
        return false;
    }
    if (opts == 0 || opts >= w.size()) return true;
    bool removed = false, lists_left = false;
    std::vector<std::string> kept;
    for (const std::string &opt : split(w[opts], ',')) {
        size_t eq = opt.find('=');
        std::string key = opt.substr(0, eq);
        // Only these four keys carry host lists; bare flags and other options pass through as
        // written.
        if (eq == std::string::npos || (key != "rw" && key != "ro" && key != "root" && key != "access")) {
            kept.push_back(opt);
            continue;
        }
        std::vector<std::string> hosts;
        for (const std::string &h : split(opt.substr(eq + 1), ':'))
            if (same_host(h, host))
                removed = true;
            else if (!h.empty())
                hosts.push_back(h);
        if (hosts.empty()) continue;
        // A root list does not count as an access list: taking a out of "rw=a,root=a:b" leaves
        // only "root=b", and the line goes.
        if (key != "root") lists_left = true;
        kept.push_back(key + "=" + join(hosts, ":"));
    }
    if (!removed) return true;
    changed = true;
    if (!lists_left) return false;
    // Taking a out of "rw=a:b,root=a" leaves "rw=b": the emptied root list is dropped together
    // with its key.
    w[opts] = join(kept, ",");
    line = join(w, " ");
    return true;
}

// CHANGED is cleared once here and then only ever set, so one altered line marks the whole file. A
// last line without a newline gains one.
std::string withdraw_in_dfstab(const std::string &text, const std::string &path, const char *host,
                               bool &changed) {
    std::string out;
    changed = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (!withdraw_in_share_line(line, path, host, changed)) continue;
        out += line + "\n";
    }
    return out;
}

}  // namespace

// The running table comes before the boot files, so a failure in the second part can leave the
// path withdrawn now but still listed for the next boot.
int withdraw_share(const char *fstype, const char *path, const char *host, const char *takeeffect,
                   const char *method_id) {
    const char *id = method_id ? method_id : "withdraw_share";
    // A null fstype is accepted as nfs, but an empty one is refused and shown as a pair of quotes
    // in the message.
    if (fstype && std::strcmp(fstype, "nfs") != 0)
        return record(ADM_CLEAN, MSG_INVALID, id, *fstype ? fstype : "\"\"", "fstype");
    if (!path) return record(ADM_CLEAN, MSG_MISSING, id, "pathname");
    if (*path != '/') return record(ADM_CLEAN, MSG_INVALID, id, *path ? path : "\"\"", "pathname");
    // An empty host name is refused rather than read as "every client".
    if (host && (!*host || std::strpbrk(host, " \t\n(),:")))
        return record(ADM_CLEAN, MSG_INVALID, id, *host ? host : "\"\"", "hostname");
    int mask = TAKE_EFFECT_NOW | TAKE_EFFECT_BOOT;
    if (takeeffect) {
        if (std::strcmp(takeeffect, "nowonly") == 0)
            mask = TAKE_EFFECT_NOW;
        else if (std::strcmp(takeeffect, "bootonly") == 0)
            mask = TAKE_EFFECT_BOOT;
        else if (std::strcmp(takeeffect, "nowandboot") != 0)
            return record(ADM_CLEAN, MSG_INVALID, id, *takeeffect ? takeeffect : "\"\"", "takeeffect");
    }
    const std::string target = canonical(path);
    bool changed = false;

    if (mask & TAKE_EFFECT_NOW) {
        // The clients the path is exported to now, as the table names them.
        std::string tab;
        int r = read_text(SHARE_RUNNING_TAB, tab);
        // A missing running table means there are no clients to withdraw; the loop below is then
        // skipped.
        if (r != 0 && r != ENOENT)
            return record(ADM_CLEAN, MSG_FAILED, id, SHARE_RUNNING_TAB, std::strerror(r));
        std::vector<std::string> clients;
        size_t pos = 0;
        while (r == 0 && pos < tab.size()) {
            size_t nl = tab.find('\n', pos);
            std::string line = tab.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            pos = nl == std::string::npos ? tab.size() : nl + 1;
            size_t tabc = line.find('\t');
            if (tabc == std::string::npos || canonical(unescape_octal(line.substr(0, tabc))) != target)
                continue;
            // The name stays as the table spells it, since exportfs is given it back. Repeated
            // names are listed once, so that exportfs does not run twice for one client.
            std::string client = client_name(line.substr(tabc + 1));
            if ((!host || same_host(client, host)) &&
                std::find(clients.begin(), clients.end(), client) == clients.end())
                clients.push_back(client);
        }
        // The first failure ends the call; clients withdrawn before it stay withdrawn.
        for (const std::string &client : clients) {
            std::string share = client + ":" + target;
            std::string output;
            int st = run_command({"exportfs", "-u", share}, &output);
            std::string cmd = "exportfs -u " + share;
            if (st < 0)
                return record(changed ? ADM_PARTIAL : ADM_CLEAN, MSG_COMMAND, id, cmd.c_str(),
                              std::strerror(errno));
            if (st != 0)
                return record(changed ? ADM_PARTIAL : ADM_CLEAN, MSG_COMMAND, id, cmd.c_str(),
                              first_line(output).c_str());
            changed = true;
        }
    }

    if (mask & TAKE_EFFECT_BOOT) {
        // Every file is worked out before the first is replaced, so that a
        // file that cannot be read changes nothing.
        std::vector<std::pair<std::string, std::string>> rewrites;
        for (const std::string &file : boot_export_files()) {
            std::string text;
            int r = read_text(file.c_str(), text);
            // A boot file that does not exist holds no entry to withdraw.
            if (r == ENOENT) continue;
            if (r != 0) {
                std::string step = "read " + file;
                return record(changed ? ADM_PARTIAL : ADM_CLEAN, MSG_FAILED, id, step.c_str(),
                              std::strerror(r));
            }
            // Both functions set this before they look at the text, so it needs no initial value.
            bool file_changed;
            std::string updated = file == SHARE_DFSTAB
                                      ? withdraw_in_dfstab(text, target, host, file_changed)
                                      : withdraw_in_exports(text, target, host, file_changed);
            if (file_changed) rewrites.emplace_back(file, updated);
        }
        // Files are replaced one at a time: if the second fails, the first keeps its new text and
        // the error is partial.
        for (const auto &[file, text] : rewrites) {
            int r = replace_db(file.c_str(), text.c_str());
            if (r != 0) {
                std::string step = "replace_db " + file;
                return record(changed ? ADM_PARTIAL : ADM_CLEAN, MSG_FAILED, id, step.c_str(),
                              std::strerror(r));
            }
            changed = true;
        }
    }
    // Also the result when no entry matched: withdrawing a share that is not there succeeds.
    return 0;
}
