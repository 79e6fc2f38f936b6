// drop_printer: removes a printer from this host's print service.
#include <cstdlib>

#include "check_lp_daemons.h"

static const char METHOD[] = "drop_printer";

int main() {
    adm_init();
    printer_record r = {};
    r.name = printer_required(METHOD, "printer_name");
    r.context = printer_arg("context");
    r.port = printer_arg("port");
    int result = delete_printer(&r);
    if (result != 0) fail_printer_result(METHOD, PRINTER_DROP, result, r.name);
    std::exit(0);
}
