// What the methods of class printer share: the print service check, the
// argument words, and the translation of printer library failures.
#pragma once

#include "adm_skel.h"
#include "printers.h"

// Returns 0 when the print service is there; otherwise records error 30
// (METHOD, "lpsched") without a cleanliness and exits with status 1.
int check_lp_daemons(const char *method);

// The value of the optional argument NAME; null when absent or given
// without a value. Record fields point at it.
char *printer_arg(const char *name);

// The value of the required argument NAME; ends METHOD with error 1 when
// it is missing.
char *printer_required(const char *method, const char *name);

// 1 when VALUE is exactly WORD.
int printer_word(const char *value, const char *word);

// The record fields that the adding and changing methods fill alike, in
// argument order: default_printer, banner, fault_notification (default
// "write").
void printer_flags(printer_record *r);

// Which failure table a method uses.
enum printer_op { PRINTER_ADD_LOCAL, PRINTER_ADD_REMOTE, PRINTER_CHANGE, PRINTER_DROP };

// The error a library result stands for: its code, and for message 8 the
// print service step it names (null for other messages).
struct printer_failure {
    int code;
    const char *step;
};
printer_failure printer_failure_for(printer_op op, int result);

// Records the error for library RESULT of METHOD on printer NAME and exits
// with status 1. The host counts as unchanged unless the library says it
// left part of a change behind.
[[noreturn]] void fail_printer_result(const char *method, printer_op op, int result, const char *name);

// Fills R from the arguments of the two changing methods, in their order;
// a missing printer_name or printer_host ends METHOD with error 1.
void printer_change_args(const char *method, printer_record *r);
