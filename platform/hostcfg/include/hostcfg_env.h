// Reading NAME=value files such as the package information files.
#pragma once

#include <string>

// The value of NAME in FILE, a file of NAME=value lines: the first line
// for NAME, its value without a pair of surrounding double quotes.
// 0: found, in VALUE; negative: the file has no such line; positive: the
// file cannot be read, the result is the error number.
int get_env_var(const char *file, const char *name, std::string &value);
