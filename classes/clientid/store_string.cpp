/*
 * Serves copies of strings from a chain of fixed-size blocks, newest first, that starts with a
 * static block and grows by malloc. The three public functions go through store, which gets its
 * space from take and converts while copying. Nothing is freed, so returned pointers stay valid.
 * The chain is shared without a lock, so calls must not overlap between threads.
 */
#include "store_string.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

namespace {

// A block of 10236 bytes on the systems it was laid out for: the header,
// then the space strings are served from.
struct Block {
    Block *prev;
    char *next_free;
    // Kept in step with next_free: next_free plus free_count is always end.
    size_t free_count;
    char *end;
    char space[STORE_BLOCK_SPACE];
};

Block first_block;
Block *current = nullptr;

// Allocations of their own, kept reachable for the life of the process.
struct Own {
    Own *prev;
    char text[];
};
Own *own_list = nullptr;

[[noreturn]] void out_of_memory() {
    std::fputs(gettext("store_string could not allocate memory"), stderr);
    std::fputc('\n', stderr);
    std::exit(1);
}

void init_block(Block *b, Block *prev) {
    b->prev = prev;
    b->next_free = b->space;
    b->free_count = STORE_BLOCK_SPACE;
    b->end = b->space + STORE_BLOCK_SPACE;
}

char *take(size_t need) {
    if (!current) {
        init_block(&first_block, nullptr);
        current = &first_block;
    }
    // Counts the terminator: a string of 10219 characters still fits a block, one of 10220 does
    // not.
    if (need > STORE_BLOCK_SPACE) {
        auto *o = static_cast<Own *>(std::malloc(sizeof(Own) + need));
        if (!o) out_of_memory();
        o->prev = own_list;
        own_list = o;
        return o->text;
    }
    // Older blocks are searched too, so a short string can fill space that a longer one left
    // unused.
    for (Block *b = current; b; b = b->prev)
        if (b->free_count >= need) {
            char *p = b->next_free;
            b->next_free += need;
            b->free_count -= need;
            return p;
        }
    // The new block is sure to have room, because larger requests were dealt with above.
    auto *b = static_cast<Block *>(std::malloc(sizeof(Block)));
    if (!b) out_of_memory();
    init_block(b, current);
    current = b;
    b->next_free += need;
    b->free_count -= need;
    return b->space;
}

const char *store(const char *text, int (*conv)(int)) {
    size_t n = std::strlen(text);
    char *p = take(n + 1);
    for (size_t i = 0; i < n; ++i) {
        // tolower and toupper are undefined for negative values, which a plain char above 127 may
        // have.
        unsigned char c = static_cast<unsigned char>(text[i]);
        p[i] = static_cast<char>(conv ? conv(c) : c);
    }
    p[n] = '\0';
    return p;
}

}  // namespace

const char *store_string(const char *text) { return store(text, nullptr); }
const char *store_lc_string(const char *text) { return store(text, ::tolower); }
const char *store_uc_string(const char *text) { return store(text, ::toupper); }

// The end is exclusive, so a pointer just past the space does not count as inside.
const void *store_string_block(const char *p) {
    for (Block *b = current; b; b = b->prev)
        if (p >= b->space && p < b->end) return b;
    return nullptr;
}
