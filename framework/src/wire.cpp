/*
 * Encodes and decodes the record streams that carry arguments to a method and its results back.
 * Writer appends to a string in memory, Reader moves a position over a string it only refers to,
 * and write_all and read_all carry such strings through descriptors. put_args and get_args mirror
 * each other, as do put_result and get_result, so a change to the order of fields on one side
 * needs the same change on the other. get_result reads the head of a reply itself and leaves the
 * records after it to fold_results.
 */
#include "wire.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace adm {

void Writer::i32(int32_t v) {
    // The low byte goes first whatever the machine's own order: 258 (0x102) becomes the bytes 2,
    // 1, 0, 0. A negative value travels as its bit pattern, so -1 becomes four 0xff bytes.
    uint32_t u = static_cast<uint32_t>(v);
    const char bytes[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                           static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
    buf_.append(bytes, 4);
}

void Writer::str(const char *p, size_t n) {
    i32(static_cast<int32_t>(n));
    buf_.append(p, n);
}

void Writer::str(const std::string &s) { str(s.data(), s.size()); }

bool Reader::magic(const char m[4]) {
    // pos_ never passes the end of data_, so this subtraction cannot wrap; i32 and str rely on the
    // same rule. A mismatch consumes nothing.
    if (data_.size() - pos_ < 4 || std::memcmp(data_.data() + pos_, m, 4) != 0) return false;
    pos_ += 4;
    return true;
}

bool Reader::tag(char &t) {
    if (at_end()) return false;
    t = data_[pos_++];
    return true;
}

bool Reader::u8(uint8_t &v) {
    if (at_end()) return false;
    v = static_cast<uint8_t>(data_[pos_++]);
    return true;
}

bool Reader::i32(int32_t &v) {
    if (data_.size() - pos_ < 4) return false;
    uint32_t u = 0;
    // The step through uint8_t matters where char is signed: a byte 0xff would otherwise set all
    // the higher bits of u too.
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
    pos_ += 4;
    v = static_cast<int32_t>(u);
    return true;
}

bool Reader::str(std::string &s) {
    int32_t n;
    // A negative length must be refused before the cast, which would turn it into a huge one. The
    // length itself is already consumed when a later check fails.
    if (!i32(n) || n < 0 || data_.size() - pos_ < static_cast<size_t>(n)) return false;
    s.assign(data_, pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return true;
}

bool write_all(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool read_all(int fd, std::string &out) {
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Zero means end of file, so on a pipe this returns only once every write end is closed.
        if (r == 0) return true;
        out.append(buf, static_cast<size_t>(r));
    }
}

void put_args(Writer &w, const std::vector<Arg> &args) {
    for (const Arg &a : args) {
        w.tag(TAG_ARG);
        w.str(a.name);
        w.u8(a.value ? 1 : 0);
        // The value field is written even when there is none, so that the record keeps its shape;
        // only the byte before it tells no value from an empty one.
        w.str(a.value ? *a.value : std::string());
    }
    w.tag(TAG_END);
}

bool get_args(Reader &r, std::vector<Arg> &args) {
    char t;
    while (r.tag(t)) {
        if (t == TAG_END) return true;
        if (t != TAG_ARG) return false;
        Arg a;
        uint8_t has;
        std::string v;
        if (!r.str(a.name) || !r.u8(has) || !r.str(v)) return false;
        if (has) a.value = std::move(v);
        args.push_back(std::move(a));
    }
    // Data that runs out before TAG_END is an error, so a list cut short is not taken for a
    // shorter one.
    return false;
}

bool fold_results(const std::string &records, Result &res, bool &hello, bool &ended) {
    Reader r(records);
    Row row;
    char t;
    bool ok = true;
    while (ok && r.tag(t)) {
        switch (t) {
            case TAG_HELLO:
                hello = true;
                break;
            case TAG_SET: {
                // Read in place: a listing brings thousands of values.
                Arg &a = row.emplace_back();
                ok = r.str(a.name) && r.str(a.value.emplace());
                break;
            }
            case TAG_ROW:
                if (!row.empty()) {
                    // The next row most likely has as many values.
                    size_t width = row.size();
                    res.rows.push_back(std::move(row));
                    row = Row();
                    row.reserve(width);
                }
                break;
            case TAG_ERROR: {
                int32_t code = 0;
                ok = r.i32(code) && r.str(res.message);
                res.code = code;
                res.has_error = true;
                break;
            }
            case TAG_CLEANUP: {
                int32_t status = 0;
                ok = r.i32(status);
                res.cleanup = status;
                break;
            }
            case TAG_END:
                ended = true;
                break;
            default:
                ok = false;
        }
    }
    // Values with no TAG_ROW after them still make a last row: set, set, row, set gives one row of
    // two values and one of a single value.
    if (!row.empty()) res.rows.push_back(std::move(row));
    return ok;
}

void put_result(Writer &w, const Result &res) {
    w.magic(REPLY_MAGIC);
    w.tag(TAG_REPLY);
    w.str(res.cls);
    w.i32(res.exit);
    w.str(res.failure);
    for (const Row &row : res.rows) {
        for (const Arg &a : row) {
            w.tag(TAG_SET);
            w.str(a.name);
            w.str(a.value ? *a.value : std::string());
        }
        w.tag(TAG_ROW);
    }
    if (res.has_error) {
        w.tag(TAG_ERROR);
        w.i32(res.code);
        w.str(res.message);
    }
    if (res.cleanup) {
        w.tag(TAG_CLEANUP);
        w.i32(res.cleanup);
    }
    // The end record tells a whole reply from one cut short at a record
    // boundary.
    w.tag(TAG_END);
}

bool get_result(Reader &r, Result &res) {
    char t;
    int32_t exit;
    if (!r.magic(REPLY_MAGIC) || !r.tag(t) || t != TAG_REPLY || !r.str(res.cls) || !r.i32(exit) ||
        !r.str(res.failure))
        return false;
    res.exit = exit;
    // The remaining records have the same form as a method's result channel.
    bool hello = false, ended = false;
    return fold_results(r.rest(), res, hello, ended) && ended;
}

}  // namespace adm
