// drop_printer: removes a printer from this host's print service.
#include <cstdlib>

#include "check_lp_daemons.h"

static const char METHOD[] = "drop_printer";

int main() {
    adm_init();
    printer_record r = {};
    r.name = const_cast<char *>(adm_required_arg(&adm_printer_catalog, METHOD, "printer_name"));
    r.context = const_cast<char *>(printer_arg("context"));
    r.port = const_cast<char *>(printer_arg("port"));
    int result = delete_printer(&r);
    if (result != 0) fail_printer_result(METHOD, PRINTER_DROP, result, r.name);
    std::exit(0);
}
