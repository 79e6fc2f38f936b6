// change_local_printer: changes the configuration of a printer attached to this host.
#include <cstdlib>

#include "check_lp_daemons.h"

static const char METHOD[] = "change_local_printer";

int main() {
    adm_init();
    printer_record r = {};
    printer_change_args(METHOD, &r);
    int result = change_local_printer(&r);
    if (result != 0) fail_printer_result(METHOD, PRINTER_CHANGE, result, r.name);
    std::exit(0);
}
