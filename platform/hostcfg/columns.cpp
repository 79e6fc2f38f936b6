/*
 * Looks up and frees nodes of a singly linked column list and undoes octal escapes in table text.
 */
#include <cstdlib>

#include "hostcfg_columns.h"

col_list *find_column(col_list *list, int index) {
    if (index < 0) return nullptr;
    while (list && index-- > 0) list = list->next;
    return list;
}

// Each column is one block with its text inside (see parse_db_buffer).
void free_col_list(col_list **list) {
    if (!list) return;
    for (col_list *c = *list; c;) {
        col_list *next = c->next;
        std::free(c);
        c = next;
    }
    *list = nullptr;
}

std::string unescape_octal(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The first digit stops at 3 so the value fits one byte: \040 gives 0*64 + 4*8 + 0 = 32, a
        // blank. A backslash without three such digits is copied unchanged.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}
