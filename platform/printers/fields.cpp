// Checks of the record fields the library stores, made before anything is
// sent, so that a refused value changes nothing.
#include <cstring>

#include "scheduler.h"

namespace prt {

namespace {

bool is_word_char(unsigned char c, const char *extra) {
    // The test of `c` is needed because strchr also finds the terminator, so a zero byte would
    // match any set.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c && std::strchr(extra, c));
}

bool is_separator(char c) { return c == ',' || c == ' ' || c == '\t'; }

}  // namespace

// The scheduler's own rule for queue names, and no "@", which would make
// the name read as a printer on another host.
bool valid_name(const char *name) {
    // A null name is treated as empty and refused. Of the checks here, only this one and
    // valid_text accept a null pointer.
    size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n > 127) return false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
        if (*p <= ' ' || *p == 127 || std::strchr("/\\?'\"#@", *p)) return false;
    return true;
}

bool valid_type(const char *type) {
    size_t n = std::strlen(type);
    if (n == 0 || n > 64) return false;
    for (const char *p = type; *p; ++p)
        if (!is_word_char(static_cast<unsigned char>(*p), "_.+-")) return false;
    return true;
}

// Words may be split by any run of separators, so "postscript, text/plain" holds two. Empty text
// or separators alone leave `words` at 0 and fail.
bool valid_contents(const char *contents) {
    if (std::strlen(contents) > 1023) return false;
    int words = 0;
    for (const char *p = contents; *p;) {
        if (is_separator(*p)) {
            ++p;
            continue;
        }
        ++words;
        for (; *p && !is_separator(*p); ++p)
            if (!is_word_char(static_cast<unsigned char>(*p), "_.+-/")) return false;
    }
    return words > 0;
}

bool valid_host(const char *host) {
    size_t n = std::strlen(host);
    if (n == 0 || n > 255) return false;
    if (host[0] == '[') {  // an IPv6 address
        // The shortest address accepted is "[::]", four bytes long.
        if (host[n - 1] != ']' || n < 4) return false;
        // Only the characters between the brackets are checked, not whether they form an address.
        for (size_t i = 1; i + 1 < n; ++i)
            if (!is_word_char(static_cast<unsigned char>(host[i]), ":.")) return false;
        return true;
    }
    for (const char *p = host; *p; ++p)
        if (!is_word_char(static_cast<unsigned char>(*p), ".-_")) return false;
    // A leading "-" or "." is refused, though both may appear later in the name.
    return host[0] != '-' && host[0] != '.';
}

bool valid_text(const char *text, size_t max) {
    if (!text) return true;
    if (std::strlen(text) > max) return false;
    // Reading the bytes as unsigned lets UTF-8 text pass.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if ((*p < ' ' && *p != '\t') || *p == 127) return false;
    return true;
}

// "ann, bob" gives "ann,bob"; repeated names are kept. After a false result `joined` may hold the
// names read so far, so callers must not use it.
bool split_users(const char *allow_users, std::string &joined) {
    joined.clear();
    for (const char *p = allow_users; *p;) {
        if (is_separator(*p)) {
            ++p;
            continue;
        }
        const char *start = p;
        for (; *p && !is_separator(*p); ++p)
            if (static_cast<unsigned char>(*p) < ' ' || *p == 127) return false;
        // The limit of 255 bytes holds for each name, not for the list.
        if (p - start > 255) return false;
        if (!joined.empty()) joined += ',';
        joined.append(start, static_cast<size_t>(p - start));
    }
    return !joined.empty();
}

}  // namespace prt
