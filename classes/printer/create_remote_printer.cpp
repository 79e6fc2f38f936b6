// create_remote_printer: gives this host access to a printer of another host.
#include <cstdlib>

#include "check_lp_daemons.h"

static const char METHOD[] = "create_remote_printer";

int main() {
    adm_init();
    printer_record r = {};
    r.name = printer_required(METHOD, "printer_name");
    r.printer_host = printer_required(METHOD, "printer_host");
    // Set here instead of through printer_flags, which would also turn the banner on and put
    // "write" into fault_notification; both fields stay zero in this record.
    r.is_default = printer_word(printer_arg("default_printer"), "default_printer");
    r.description = printer_arg("description");
    r.context = printer_arg("context");
    r.port = printer_arg("port");
    r.original_host = printer_arg("original_host");
    int result = create_remote_printer(&r);
    // Does not return, so the success exit below is reached only with result 0.
    if (result != 0) fail_printer_result(METHOD, PRINTER_ADD_REMOTE, result, r.name);
    std::exit(0);
}
