// The string pool: copies of strings that live until the process ends.
// Running out of memory ends the process with status 1 and a line on the
// standard error stream.
#pragma once

#include <cstddef>

const char *store_string(const char *text);
const char *store_lc_string(const char *text);  // every character lower-cased
const char *store_uc_string(const char *text);  // every character upper-cased

// Space for strings in one block of the pool; a request (length and
// terminator) larger than this gets an allocation of its own.
constexpr size_t STORE_BLOCK_SPACE = 10220;

// The block of the pool that holds P, or null when P lies in none (an
// allocation of its own, or not from the pool). For checks of the pool.
const void *store_string_block(const char *p);
