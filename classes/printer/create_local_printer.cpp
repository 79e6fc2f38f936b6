// create_local_printer: adds a printer attached to a port of this host.
#include <cstdlib>

#include "check_lp_daemons.h"

static const char METHOD[] = "create_local_printer";

int main() {
    adm_init();
    printer_record r = {};
    r.name = printer_required(METHOD, "printer_name");
    r.port = printer_required(METHOD, "port");
    r.printer_type = printer_arg("printer_type");
    // An absent type becomes PS and, below, absent contents become postscript, so the library gets
    // both fields filled.
    if (!r.printer_type) r.printer_type = const_cast<char *>("PS");
    r.file_contents = printer_arg("file_contents");
    if (!r.file_contents) r.file_contents = const_cast<char *>("postscript");
    r.description = printer_arg("description");
    printer_flags(&r);
    r.allow_users = printer_arg("allow_users");
    // Both switches are on unless the argument is exactly the word for off; an absent
    // enable_printer gives enabled 1.
    r.enabled = !printer_word(printer_arg("enable_printer"), "disable");
    r.accepting = !printer_word(printer_arg("accept_requests"), "reject");
    r.context = printer_arg("context");
    r.original_host = printer_arg("original_host");
    r.printer_host = printer_arg("printer_host");
    int result = add_local_printer(&r);
    // The operation selects the failure table: here -11 gives message 12, and -22 names the reject
    // step.
    if (result != 0) fail_printer_result(METHOD, PRINTER_ADD_LOCAL, result, r.name);
    std::exit(0);
}
