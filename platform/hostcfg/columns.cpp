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
