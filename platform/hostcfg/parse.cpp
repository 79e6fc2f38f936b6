#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hostcfg_parse.h"

namespace {

bool table_blank(char c) { return c == ' ' || c == '\t'; }

// A column block: the list node followed by its text.
col_list *new_column(const char *text, size_t len) {
    auto *c = static_cast<col_list *>(std::malloc(sizeof(col_list) + len + 1));
    if (!c) return nullptr;
    c->next = nullptr;
    c->text = reinterpret_cast<char *>(c + 1);
    std::memcpy(c->text, text, len);
    c->text[len] = '\0';
    return c;
}

void release(col_list *head) {
    while (head) {
        col_list *next = head->next;
        std::free(head);
        head = next;
    }
}

}  // namespace

int parse_db_buffer(const char *text, const char *separators, const char *comment, col_list **list) {
    if (!list) {
        errno = EINVAL;
        return 0;
    }
    *list = nullptr;
    if (!text || !separators) {
        errno = EINVAL;
        return 0;
    }
    size_t end = std::strlen(text);
    if (end > 0 && text[end - 1] == '\n') --end;

    // A table of the separator bytes: long tables are split line by line.
    bool sep[256] = {};
    for (const char *s = separators; *s; ++s) sep[static_cast<unsigned char>(*s)] = true;
    auto is_sep = [&](char c) { return sep[static_cast<unsigned char>(c)]; };
    auto is_soft = [&](char c) { return table_blank(c) && is_sep(c); };
    bool soft = false;  // blanks or tabs among the separators
    for (const char *s = separators; *s; ++s)
        if (table_blank(*s)) soft = true;

    if (comment && *comment) {
        size_t p = 0;
        while (p < end && table_blank(text[p])) ++p;
        if (p < end && text[p] == *comment) return 0;
    }
    size_t pos = 0;
    while (pos < end && is_soft(text[pos])) ++pos;
    if (pos == end) return 0;

    col_list *head = nullptr, **tail = &head;
    int count = 0;
    for (;;) {
        size_t start = pos;
        while (pos < end && !is_sep(text[pos])) ++pos;
        col_list *c = new_column(text + start, pos - start);
        if (!c) {
            release(head);
            errno = ENOMEM;
            return 0;
        }
        *tail = c;
        tail = &c->next;
        ++count;
        if (pos == end) break;
        if (!soft) {
            ++pos;  // one separator, one column boundary
            continue;
        }
        // A run of blanks, with at most one other separator inside it, is
        // one boundary; blanks at the end of the text end it.
        while (pos < end && is_soft(text[pos])) ++pos;
        bool hard = pos < end && is_sep(text[pos]);
        if (hard) {
            ++pos;
            while (pos < end && is_soft(text[pos])) ++pos;
        }
        if (pos == end && !hard) break;
    }
    *list = head;
    return count;
}
