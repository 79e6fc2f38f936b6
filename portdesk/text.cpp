/*
 * Lays out list rows in fixed columns and reads them back as words, and turns raw error text into
 * a trace and a message that fits a dialog. Rows are built from the formats that build prepares,
 * and read_row relies on the blanks those formats leave between columns. Error text goes through
 * split_error, which passes the message part on to break_lines. Line breaking counts characters
 * but indexes bytes, and advance converts between the two.
 */
#include "text.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Has to run before format_row, since both formats start out empty and would give empty rows. The
// default widths make active "%-8.8s    %-12.12s    %-12.12s    %-.80s": equal width and precision
// pad a short field and cut a long one, so the columns line up.
void RowFormats::build() {
    std::snprintf(active, sizeof active, "%%-%d.%ds    %%-%d.%ds    %%-%d.%ds    %%-.%ds", port, port, pmtag,
                  pmtag, svctag, svctag, comment);
    std::snprintf(inactive, sizeof inactive, "%%-%d.%ds    %%-%d.%ds    %%s", port, port, pmtag, pmtag);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string format_row(const RowFormats &f, int state, const std::string &port, const std::string &pmtag,
                       const std::string &svctag, const std::string &comment,
                       const std::string &disabled_text) {
    int n;
    // Room for all the texts plus 256 bytes for padding, gaps and the "<no service>" text;
    // snprintf cuts whatever goes beyond.
    std::vector<char> buf(port.size() + pmtag.size() + svctag.size() + comment.size() + disabled_text.size() +
                          256);
    if (state == 2)
        n = std::snprintf(buf.data(), buf.size(), f.inactive, port.c_str(), "", "<no service>");
    else
        n = std::snprintf(buf.data(), buf.size(), f.active, port.c_str(), pmtag.c_str(), svctag.c_str(),
                          state == 1 ? disabled_text.c_str() : comment.c_str());
    return n < 0 ? std::string() : std::string(buf.data());
}
#pragma GCC diagnostic pop

namespace {
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

RowWords read_row(const std::string &row) {
    RowWords w;
    size_t i = 0, n = row.size();
    auto word = [&]() {
        size_t s = i;
        while (i < n && row[i] != ' ') ++i;
        std::string out = row.substr(s, i - s);
        while (i < n && blank(row[i])) ++i;
        return out;
    };
    w.port = word();
    std::string second = word();
    // In a row without service the blank tag column is skipped as a gap, so the second word read
    // is "<no" and both tags stay empty.
    if (second.empty() || second[0] == '<') return w;
    w.pmtag = second;
    w.svctag = word();
    w.has_service = true;
    return w;
}

// The scan stops at the first blank that does not follow a colon, and the last colon before that
// point ends the trace. "a: b: bad port" stops after "bad" and gives the trace "a: b" and the
// message "bad port"; in "a: bad port: 3" the later colon stays in the message. Without a colon,
// or with the only one at the very start, the trace is empty.
void split_error(const std::string &text, std::string &trace, std::string &message) {
    trace.clear();
    message.clear();
    std::string t = text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    if (t.empty()) return;
    size_t stop = 0;
    bool after_colon = false;
    for (; stop < t.size(); ++stop) {
        char c = t[stop];
        if (c == ':') {
            after_colon = true;
        } else if (blank(c)) {
            if (!after_colon) break;
        } else {
            after_colon = false;
        }
    }
    size_t colon = std::string::npos;
    for (size_t k = stop; k-- > 0;)
        if (t[k] == ':') {
            colon = k;
            break;
        }
    size_t start = 0;
    if (colon != std::string::npos && colon > 0) {
        trace = t.substr(0, colon);
        start = colon + 1;
    }
    while (start < t.size() && blank(t[start])) ++start;
    message = break_lines(t.substr(start));
}

namespace {

// Display columns: one per character (UTF-8 continuation bytes take none).
bool lead(unsigned char c) { return (c & 0xC0) != 0x80; }

size_t columns(const std::string &s, size_t from) {
    size_t n = 0;
    for (size_t i = from; i < s.size(); ++i) n += lead(static_cast<unsigned char>(s[i]));
    return n;
}

// Byte offset reached after COLS columns from FROM.
size_t advance(const std::string &s, size_t from, size_t cols) {
    size_t i = from, n = 0;
    while (i < s.size()) {
        if (lead(static_cast<unsigned char>(s[i]))) {
            // Stopping only at a lead byte keeps the continuation bytes with their character.
            if (n == cols) break;
            ++n;
        }
        ++i;
    }
    return i;
}

}  // namespace

std::string break_lines(const std::string &message, size_t width) {
    std::string m = message;
    size_t pos = 0;
    while (columns(m, pos) > width) {
        size_t nl = m.find('\n', pos);
        if (nl != std::string::npos && nl < pos + width) {
            pos = nl + 1;
            continue;
        }
        // One column more than the width is searched, because a blank just past the limit still
        // leaves a full line: at width 5, "abcde fgh" breaks at offset 5.
        size_t end = advance(m, pos, width + 1);
        size_t b = m.rfind(' ', end - 1);
        if (b == std::string::npos || b < pos) {
            // No blank to break at: cut the whole text by columns instead.
            std::string out;
            // Works on the untouched message, so breaks already made at blanks in m are dropped;
            // line ends of the message itself restart the count.
            size_t col = 0;
            for (size_t i = 0; i < message.size(); ++i) {
                unsigned char c = static_cast<unsigned char>(message[i]);
                if (message[i] == '\n') {
                    col = 0;
                } else if (lead(c)) {
                    if (col == width) {
                        out += '\n';
                        col = 0;
                    }
                    ++col;
                }
                out += message[i];
            }
            return out;
        }
        m[b] = '\n';
        pos = b + 1;
    }
    return m;
}

// The letter after the first dot decides, so "x.r.hlp" gives 'R'. A null name, a name without a
// dot and any other letter give 'C'.
char help_kind(const char *file) {
    const char *dot = file ? std::strchr(file, '.') : nullptr;
    if (dot && dot[1] == 'h') return 'P';
    if (dot && dot[1] == 'r') return 'R';
    return 'C';
}

int check_for_colon(const char *text) { return text && std::strchr(text, ':') ? 1 : 0; }
