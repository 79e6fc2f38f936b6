// Argument records and handles shared by the method side and by runs of
// other methods.
#pragma once

#include <vector>

#include "adm.h"
#include "wire.h"

struct adm_args {
    std::vector<std::vector<adm_arg *>> rows{1};
    size_t current = 0;
    int type = 0;
};

namespace adm {

// A new record holding ARG, or null when its name does not fit a record.
adm_arg *new_record(const Arg &arg);
adm_arg *new_record(const char *name, const char *value, size_t length);
void free_record(adm_arg *rec);

// A handle holding ROWS, flagged as rows.
adm_args *rows_handle(const std::vector<Row> &rows);

// Every argument of HANDLE, row by row, in order.
std::vector<Arg> handle_args(const adm_args *handle);

}  // namespace adm
