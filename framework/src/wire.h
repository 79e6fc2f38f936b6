// The framework's wire format: how arguments reach a method and how its
// outputs, error and cleanliness come back, locally over inherited file
// descriptors and remotely over a transport's standard input and output.
//
// A stream is a magic word and a sequence of records. Each record is one tag
// byte and its fields; strings are a 32-bit length and that many bytes, so
// every byte value travels unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace adm {

struct Arg {
    std::string name;
    std::optional<std::string> value;  // none: given without a value
};
using Row = std::vector<Arg>;

// What a run produced, as the caller sees it.
struct Result {
    std::string host, cls, method;
    int exit = 2;  // method's 0 or 1; 2: framework failure
    std::vector<Row> rows;
    bool has_error = false;
    int code = 0;
    std::string message;
    int cleanup = 0;      // 0: none set
    std::string failure;  // why the framework could not run it
};

// Record tags.
enum : char {
    TAG_ARG = 'A',      // input argument: name, has-value byte, value
    TAG_HELLO = 'H',    // the method took up the framework
    TAG_SET = 'S',      // output value: name, value
    TAG_ROW = 'R',      // end of an output row
    TAG_ERROR = 'E',    // error: code, message
    TAG_CLEANUP = 'C',  // cleanliness: status
    TAG_END = 'Z',      // end of the arguments; the method left through exit(); end of a reply
    TAG_REQUEST = 'Q',  // remote request: class, method
    TAG_REPLY = 'P',    // remote reply: class, exit, failure text
};

inline constexpr char ARGS_MAGIC[4] = {'A', 'D', 'M', 'a'};
inline constexpr char REQUEST_MAGIC[4] = {'A', 'D', 'M', 'q'};
inline constexpr char REPLY_MAGIC[4] = {'A', 'D', 'M', 'r'};

// Builds a stream in memory.
class Writer {
public:
    void magic(const char m[4]) { buf_.append(m, 4); }
    void tag(char t) { buf_.push_back(t); }
    void u8(uint8_t v) { buf_.push_back(static_cast<char>(v)); }
    void i32(int32_t v);
    void str(const std::string &s);
    void str(const char *p, size_t n);
    const std::string &data() const { return buf_; }
    void clear() { buf_.clear(); }

private:
    std::string buf_;
};

// Reads a stream held in memory; every read checks the bounds.
class Reader {
public:
    explicit Reader(const std::string &data) : data_(data) {}
    bool magic(const char m[4]);
    bool at_end() const { return pos_ >= data_.size(); }
    bool tag(char &t);
    bool u8(uint8_t &v);
    bool i32(int32_t &v);
    bool str(std::string &s);
    // Everything not read yet.
    std::string rest() const { return data_.substr(pos_); }

private:
    const std::string &data_;
    size_t pos_ = 0;
};

// Whole-descriptor input and output, retried across interruptions.
bool write_all(int fd, const char *p, size_t n);
inline bool write_all(int fd, const std::string &s) { return write_all(fd, s.data(), s.size()); }
bool read_all(int fd, std::string &out);

void put_args(Writer &w, const std::vector<Arg> &args);
bool get_args(Reader &r, std::vector<Arg> &args);

// Folds a method's result records (what it wrote on its result channel)
// into res; returns false when the records are malformed. ended tells
// whether the method's end record was seen.
bool fold_results(const std::string &records, Result &res, bool &hello, bool &ended);

void put_result(Writer &w, const Result &res);
bool get_result(Reader &r, Result &res);

}  // namespace adm
