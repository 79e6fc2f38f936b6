/*
 * Turns a byte string into a JSON literal in one forward pass. json_string escapes ASCII where
 * needed and, at each byte from 0x80 up, asks utf8_length whether a valid sequence starts there.
 * If so the sequence is copied whole; otherwise that single byte is escaped and the scan resumes
 * at the next one.
 */
#include "json.h"

#include <cstdio>

namespace adm {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], 0 when there is none.
size_t utf8_length(const std::string &s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t n;
    unsigned min;
    unsigned cp;
    // Bytes 0xc0 and 0xc1 could only start overlong forms, and those above 0xf4 only code points
    // past 0x10ffff.
    if (c >= 0xc2 && c <= 0xdf)
        n = 2, min = 0x80, cp = c & 0x1f;
    else if (c >= 0xe0 && c <= 0xef)
        n = 3, min = 0x800, cp = c & 0x0f;
    else if (c >= 0xf0 && c <= 0xf4)
        n = 4, min = 0x10000, cp = c & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3f);
    }
    // The minimum catches overlong forms: e0 80 af decodes to 0x2f, below 0x800.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return n;
}

}  // namespace

std::string json_string(const std::string &bytes) {
    std::string out = "\"";
    char esc[8];
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            if (size_t n = utf8_length(bytes, i)) {
                out.append(bytes, i, n);
                i += n;
            } else {
                std::snprintf(esc, sizeof esc, "\\udc%02x", c);
                out += esc;
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    return out + "\"";
}

}  // namespace adm
