/*
 * Turns the text of the port monitor tables into Line records and back. Reading goes from
 * read_table through read_lines to parse_line, which keeps the raw text beside the unescaped
 * fields. Writing goes the other way: a caller that changes fields rebuilds raw with format_line,
 * and write_table then joins the raw texts and hands them to replace_db. Escaping and splitting
 * share one lookup of special bytes, so that what format_line escapes, parse_line restores.
 */
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostcfg.h"
#include "serialports.h"
#include "tables.h"

namespace sp {

namespace {

// The bytes a table field escapes, as a table looked up once a byte: the
// tables and listings of thousands of ports are scanned byte by byte.
struct Specials {
    bool is[256] = {};
    Specials() { is[':'] = is['#'] = is['\\'] = true; }
};
const Specials SPECIAL;

// The first of ":", "#" or "\" in S at or after I, or the size of S.
size_t find_special(std::string_view s, size_t i) {
    const char *p = s.data();
    size_t n = s.size();
    while (i < n && !SPECIAL.is[static_cast<unsigned char>(p[i])]) ++i;
    return i;
}

}  // namespace

bool parse_line(std::string_view line, size_t n, Line &out) {
    // Raw is filled before any test, so blank lines, comments and lines with a wrong field count
    // still survive a rewrite.
    out.raw.assign(line);
    out.entry = false;
    out.comment.clear();
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos || line[start] == '#') {
        out.fields.clear();
        return false;
    }
    // Fields are assigned in place, so that a Line read into again reuses
    // its strings.
    size_t count = 0;
    auto next = [&]() -> std::string & {
        if (count == out.fields.size()) out.fields.emplace_back();
        std::string &f = out.fields[count++];
        f.clear();
        return f;
    };
    std::string *cur = &next();
    for (size_t i = 0; i < line.size();) {
        size_t j = find_special(line, i);
        cur->append(line.data() + i, j - i);
        if (j == line.size()) break;
        char c = line[j];
        // A backslash that ends the line has nothing to escape and falls through to the last
        // branch, which keeps it as a plain character.
        if (c == '\\' && j + 1 < line.size()) {
            *cur += line[j + 1];
            i = j + 2;
        } else if (c == ':') {
            // Adding a field may move the strings of the vector, so cur has to be taken anew here.
            cur = &next();
            i = j + 1;
        } else if (c == '#') {
            // The comment is taken unescaped, so a later "#", ":" or "\" in it ends nothing.
            out.comment.assign(line.substr(j + 1));
            break;
        } else {
            *cur += c;
            i = j + 1;
        }
    }
    // A monitor line has blanks between its command and the "#".
    while (!cur->empty() && (cur->back() == ' ' || cur->back() == '\t' || cur->back() == '\r'))
        cur->pop_back();
    // A service line ends its fields with a ":" before the "#".
    if (count == n + 1 && cur->empty()) --count;
    // Drops strings left from an earlier, longer line. With n = 2, "a:b\:c:#hi" gives "a", "b:c"
    // and an empty third field, which is not counted, so the line is an entry.
    out.fields.resize(count);
    out.entry = count == n;
    return out.entry;
}

void append_escaped(std::string &s, std::string_view field) {
    for (size_t i = 0; i < field.size();) {
        size_t j = find_special(field, i);
        s.append(field.data() + i, j - i);
        if (j == field.size()) break;
        s += '\\';
        s += field[j];
        i = j + 1;
    }
}

std::string escape(std::string_view field) {
    std::string s;
    append_escaped(s, field);
    return s;
}

std::string format_line(const std::vector<std::string> &fields, std::string_view comment, bool pmtab) {
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) s += ':';
        append_escaped(s, fields[i]);
    }
    // parse_line undoes both endings: it discards the empty field after the ":" and trims the tab.
    s += pmtab ? ":#" : "\t#";
    s += comment;
    return s;
}

int read_lines(const char *path, const std::function<void(std::string_view)> &fn, bool *missing) {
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
        fn(line);
    }
    // getline returns -1 at the end of the file as well as on failure, so ferror tells them apart;
    // EIO stands in where errno was left at 0.
    int err = std::ferror(f) ? (errno ? errno : EIO) : 0;
    std::free(buf);
    std::fclose(f);
    return err;
}

int read_table(const char *path, size_t n, Table &table, bool *missing) {
    table.lines.clear();
    return read_lines(
        path,
        [&](std::string_view line) {
            Line l;
            parse_line(line, n, l);
            table.lines.push_back(std::move(l));
        },
        missing);
}

int write_table(const std::string &path, const Table &table) {
    std::string text;
    for (const Line &l : table.lines) {
        // Only raw is written: a change made in fields alone would be lost.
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

// The tag becomes a directory name in pmtab_path, so "/" and the two dot names must be refused
// before a path is built.
bool valid_tag(const char *tag) {
    if (!tag) return false;
    size_t n = std::strlen(tag);
    if (n == 0 || n > 14 || std::strcmp(tag, ".") == 0 || std::strcmp(tag, "..") == 0) return false;
    for (const char *p = tag; *p; ++p)
        if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.'))
            return false;
    return true;
}

}  // namespace sp
