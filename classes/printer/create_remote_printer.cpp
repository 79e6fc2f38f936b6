// create_remote_printer: gives this host access to a printer of another host.
#include <cstdlib>

#include "check_lp_daemons.h"

static const char METHOD[] = "create_remote_printer";

static char *value(const char *v) { return const_cast<char *>(v); }

int main() {
    adm_init();
    printer_record r = {};
    const adm_catalog *cat = &adm_printer_catalog;
    r.name = value(adm_required_arg(cat, METHOD, "printer_name"));
    r.printer_host = value(adm_required_arg(cat, METHOD, "printer_host"));
    r.is_default = printer_word(printer_arg("default_printer"), "default_printer");
    r.description = value(printer_arg("description"));
    r.context = value(printer_arg("context"));
    r.port = value(printer_arg("port"));
    r.original_host = value(printer_arg("original_host"));
    int result = create_remote_printer(&r);
    if (result != 0) fail_printer_result(METHOD, PRINTER_ADD_REMOTE, result, r.name);
    std::exit(0);
}
