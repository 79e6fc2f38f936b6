#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostcfg.h"
#include "serialports.h"
#include "tables.h"

namespace sp {

bool parse_line(std::string_view line, size_t n, Line &out) {
    out.raw.assign(line);
    out.entry = false;
    out.fields.clear();
    out.comment.clear();
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos || line[start] == '#') return false;
    std::string cur;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            cur += line[++i];
        } else if (c == ':') {
            out.fields.push_back(std::move(cur));
            cur.clear();
        } else if (c == '#') {
            out.comment.assign(line.substr(i + 1));
            break;
        } else {
            cur += c;
        }
    }
    // A monitor line has blanks between its command and the "#".
    while (!cur.empty() && (cur.back() == ' ' || cur.back() == '\t' || cur.back() == '\r')) cur.pop_back();
    out.fields.push_back(std::move(cur));
    // A service line ends its fields with a ":" before the "#".
    if (out.fields.size() == n + 1 && out.fields.back().empty()) out.fields.pop_back();
    out.entry = out.fields.size() == n;
    return out.entry;
}

std::string escape(std::string_view field) {
    std::string s;
    s.reserve(field.size());
    for (char c : field) {
        if (c == ':' || c == '#' || c == '\\') s += '\\';
        s += c;
    }
    return s;
}

std::string format_line(const std::vector<std::string> &fields, std::string_view comment, bool pmtab) {
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) s += ':';
        s += escape(fields[i]);
    }
    s += pmtab ? ":#" : "\t#";
    s += comment;
    return s;
}

int read_table(const char *path, size_t n, Table &table, bool *missing) {
    table.lines.clear();
    if (missing) *missing = false;
    FILE *f = std::fopen(path, "re");
    if (!f) {
        if (errno == ENOENT) {
            if (missing) *missing = true;
            return 0;
        }
        return errno;
    }
    char *buf = nullptr;
    size_t cap = 0;
    errno = 0;
    for (ssize_t len; (len = ::getline(&buf, &cap, f)) >= 0;) {
        std::string_view line(buf, static_cast<size_t>(len));
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        Line l;
        parse_line(line, n, l);
        table.lines.push_back(std::move(l));
    }
    int err = std::ferror(f) ? (errno ? errno : EIO) : 0;
    std::free(buf);
    std::fclose(f);
    return err;
}

int write_table(const std::string &path, const Table &table) {
    std::string text;
    for (const Line &l : table.lines) {
        text += l.raw;
        text += '\n';
    }
    return replace_db(path.c_str(), text.c_str());
}

std::string pmtab_path(std::string_view pmtag) {
    std::string p = SAF_DIR;
    p += '/';
    p += pmtag;
    p += "/_pmtab";
    return p;
}

bool valid_tag(const char *tag) {
    if (!tag) return false;
    size_t n = std::strlen(tag);
    if (n == 0 || n > 14 || std::strcmp(tag, ".") == 0 || std::strcmp(tag, "..") == 0) return false;
    for (const char *p = tag; *p; ++p)
        if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.')) return false;
    return true;
}

}  // namespace sp
