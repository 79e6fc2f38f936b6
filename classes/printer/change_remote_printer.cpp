// change_remote_printer: changes this host's access to a printer of another host.
#include <cstdlib>

#include "check_lp_daemons.h"

static const char METHOD[] = "change_remote_printer";

int main() {
    adm_init();
    printer_record r = {};
    printer_change_args(METHOD, &r);
    int result = change_remote_printer(&r);
    if (result != 0) fail_printer_result(METHOD, PRINTER_CHANGE, result, r.name);
    std::exit(0);
}
