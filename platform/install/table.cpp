/*
 * Reads and writes the service tables and converts between service names and the directory names
 * built from them. read_table passes each line to parse_line, which splits it into fields and
 * checks every word against a set of allowed characters; format_table turns entries back into text
 * of the same form. The area and root name functions rely on those same character sets, which keep
 * the separators unambiguous. No state is kept between calls, and failures come back as return
 * values.
 */
#include "table.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace install {

namespace {

// True when S is not empty and holds only lower-case letters, digits, the characters of EXTRA and,
// with UPPER, capitals. The test of c itself matters because strchr also finds the terminating
// zero, which would let a zero byte pass.
bool only(const std::string &s, const char *extra, bool upper) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (upper && c >= 'A' && c <= 'Z') ||
                  (c && std::strchr(extra, c));
        if (!ok) return false;
    }
    return true;
}

// Locale and metacluster words: no blank, comma or colon.
bool valid_word(const std::string &s) { return only(s, "-_.@+", true); }

// "-" stands for an empty list and "a,b" gives two words. Empty words are kept and not dropped, so
// that the checks in parse_line refuse them.
std::vector<std::string> split_list(const std::string &field) {
    std::vector<std::string> out;
    if (field == "-") return out;
    std::string part;
    std::istringstream in(field);
    while (std::getline(in, part, ',')) out.push_back(part);
    // getline yields nothing after a last comma, so the empty word of "a," is added by hand.
    if (!field.empty() && field.back() == ',') out.push_back("");
    return out;
}

std::string join_list(const std::vector<std::string> &items) {
    // An empty field would vanish between the blanks and leave a line with fewer than six fields.
    if (items.empty()) return "-";
    std::string s;
    for (const auto &i : items) s += (s.empty() ? "" : ",") + i;
    return s;
}

bool parse_line(const std::string &text, TableLine &line) {
    std::istringstream in(text);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    if (f.size() != 6) return false;
    line.prod = f[0];
    line.version = f[1];
    line.isa = f[2];
    line.archs = split_list(f[3]);
    line.locales = split_list(f[4]);
    // A service needs at least one architecture, so "-" is refused there, while it is fine for
    // locales and metaclusters.
    if (!valid_product(line.prod) || !valid_version(line.version) || !valid_arch(line.isa) ||
        line.archs.empty())
        return false;
    for (const auto &a : line.archs)
        if (!valid_arch(a)) return false;
    for (const auto &l : line.locales)
        if (!valid_word(l)) return false;
    for (const auto &m : split_list(f[5])) {
        // "core:small" becomes core and small. A second colon would end up in the word, where
        // valid_word refuses it.
        size_t colon = m.find(':');
        if (colon == std::string::npos) return false;
        std::string name = m.substr(0, colon), word = m.substr(colon + 1);
        if (!valid_word(name) || !valid_word(word)) return false;
        line.metaclusters.emplace_back(name, word);
    }
    return true;
}

}  // namespace

// A product may hold neither dot nor underscore, since these end the parts of an area name. The
// version comes last and may hold both.
bool valid_product(const std::string &s) { return only(s, "-", true); }
bool valid_version(const std::string &s) { return only(s, "-._", true); }
bool valid_arch(const std::string &s) { return only(s, "-", false); }

int read_table(const std::string &path, bool missing_ok, std::vector<TableLine> &out, std::string &text) {
    out.clear();
    std::ifstream in(path);
    if (!in) {
        // Saved at once, before another call can change errno.
        int e = errno;
        if (missing_ok && e == ENOENT) return 0;
        text = "cannot read the service table " + path + ": " + std::strerror(e);
        return 1;
    }
    struct stat st;
    // Opening a directory for reading can succeed, so the kind of file is checked separately.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        text = "the service table " + path + " is not a file";
        return 1;
    }
    std::string raw;
    // N counts blank and comment lines too, so the number in the message is the line's place in
    // the file.
    for (int n = 1; std::getline(in, raw); ++n) {
        size_t start = raw.find_first_not_of(" \t\r");
        if (start == std::string::npos || raw[start] == '#') continue;
        TableLine line;
        bool ok = parse_line(raw, line);
        // A second line for the same product, version and isa is refused like a malformed one.
        for (const auto &o : out)
            ok = ok && !(o.prod == line.prod && o.version == line.version && o.isa == line.isa);
        if (!ok) {
            text = "line " + std::to_string(n) + " of the service table " + path + " is not understood";
            return 2;
        }
        out.push_back(std::move(line));
    }
    // getline stops at the end of the file and at a read error alike; bad() tells them apart, so a
    // table cut short is not taken as whole.
    if (in.bad()) {
        text = "cannot read the service table " + path + ": " + std::strerror(errno);
        return 1;
    }
    return 0;
}

std::string format_table(const std::vector<TableLine> &lines) {
    std::string s = "# product version isa impl-archs locales metaclusters";
    for (const auto &l : lines) {
        std::vector<std::string> mc;
        for (const auto &[name, word] : l.metaclusters) mc.push_back(name + ":" + word);
        // The line break goes before each entry, so the text ends without one.
        s += "\n" + l.prod + " " + l.version + " " + l.isa + " " + join_list(l.archs) + " " +
             join_list(l.locales) + " " + join_list(mc);
    }
    return s;
}

std::string area_name(const std::string &isa, const std::string &prod, const std::string &version) {
    return isa + "." + prod + "_" + version;
}

std::string root_name(const std::string &isa, const std::string &arch, const std::string &prod,
                      const std::string &version) {
    return isa + "." + arch + "." + prod + "_" + version;
}

bool parse_area_name(const std::string &name, std::string &isa, std::string &prod, std::string &version) {
    size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    // The first underscore after the dot ends the product, so "x86.Demo_1_2.3" gives the version
    // "1_2.3".
    size_t under = name.find('_', dot + 1);
    if (under == std::string::npos) return false;
    isa = name.substr(0, dot);
    prod = name.substr(dot + 1, under - dot - 1);
    version = name.substr(under + 1);
    return valid_arch(isa) && valid_product(prod) && valid_version(version);
}

bool parse_root_name(const std::string &name, std::string &isa, std::string &arch, std::string &prod,
                     std::string &version) {
    size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    // What follows the first dot has the form of an area name with the architecture in front:
    // "x86.m1.Demo_1.2" leaves "m1.Demo_1.2".
    if (!parse_area_name(name.substr(dot + 1), arch, prod, version)) return false;
    isa = name.substr(0, dot);
    return valid_arch(isa);
}

int subdirectories(const std::string &dir, std::vector<std::string> &out) {
    out.clear();
    DIR *d = ::opendir(dir.c_str());
    if (!d) return errno == ENOENT ? 0 : errno;
    errno = 0;
    while (struct dirent *e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // stat follows links, so a link to a directory is listed as well.
        if (::stat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) out.push_back(name);
    }
    int e = errno;
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return e;
}

// Uses malloc because the records holding these strings are released with free. Returns null when
// memory runs out.
char *dup(const std::string &s) {
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

}  // namespace install
