// Walking the column lists that parse_db_buffer builds.
#pragma once

#include <string>

#include "hostcfg_parse.h"

// The column with zero-based INDEX in LIST, or null when the list is
// shorter (or INDEX negative).
col_list *find_column(col_list *list, int index);

// Releases the list at *LIST and sets *LIST to null; a null list is fine.
void free_col_list(col_list **list);

// TEXT with the octal escapes of the mount and export tables (\040 for a
// blank, \011 for a tab, \134 for a backslash) undone.
std::string unescape_octal(const std::string &text);
