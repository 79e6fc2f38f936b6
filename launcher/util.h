// Shared insides of the launcher library: registry files as lists of word
// entries, the locked whole-file rewrite, copy-out and field checks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace launcher {

inline constexpr std::size_t kAppFields = 5;
inline constexpr std::size_t kClassFields = 7;
inline constexpr std::size_t kMaxWord = 255;

// One registry entry: its fields, as the words found in the file.
using Entry = std::vector<std::string>;

// Reads every complete entry of `fields` words; false when the file cannot
// be read.
bool read_entries(const char *path, std::size_t fields, std::vector<Entry> &entries);

// Changes a registry under its lock: reads it, lets `change` edit the
// entries, and puts the result in place through a temporary file and a
// rename. `change` returns the operation's result and may set `keep_old`
// to leave the file untouched. -199 when any file step fails.
int rewrite_registry(const char *path, std::size_t fields,
                     const std::function<int(std::vector<Entry> &, bool &keep_old)> &change);

// The library's copy-out rule: 0 when value fits in len bytes, else the
// cut value and -104.
int copy_out(const std::string &value, char *dst, std::size_t len);

// Whether a value may be written as one registry field: -101 for null or
// empty, -199 for blanks, line ends or more than 255 characters, else 0.
int check_word(const char *word);
int check_word(const std::string &word);

// A malloc'd copy, so that callers release it with free(); null when memory
// runs out.
char *dup_string(const std::string &s);

// A malloc'd null-terminated array of malloc'd copies; null when memory runs
// out.
char **dup_list(const std::vector<const std::string *> &strings);

// Runs body, turning any exception into `on_failure` so none crosses the C
// interface.
template <typename T, typename F>
T guarded(T on_failure, F &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return on_failure;
    }
}

}  // namespace launcher
