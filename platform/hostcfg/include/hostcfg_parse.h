// Splitting a line of a configuration table, or a search path, into a list
// of columns.
#pragma once

// One column of a split text. Each column is one block from malloc with its
// text inside it, so a list is released by freeing each column in turn.
struct col_list {
    col_list *next;  // the next column, null after the last
    char *text;      // the column's text, NUL-terminated; may be empty
};

// Splits TEXT at the characters of SEPARATORS into a list of columns, in
// order, and stores its head at *LIST (null when nothing is listed).
//
// Blanks and tabs among the separators separate columns by runs, and leading
// and trailing ones are ignored, as in a table whose columns are lined up.
// Any other separator ends a column at each occurrence, so that "a::b" is the
// three columns "a", "" and "b", and ":" the two empty columns around it.
// A final newline ends the text and belongs to no column.
//
// When COMMENT is a non-empty text, a line whose first character after any
// leading blanks and tabs is COMMENT's first character is a comment.
//
// The result is the number of columns, non-zero when a list was built; 0
// means there is nothing to walk: an empty text, a text of separator blanks
// only, or a comment (also, with errno set, null arguments or no memory).
int parse_db_buffer(const char *text, const char *separators, const char *comment, col_list **list);
