// create_local_printer: adds a printer attached to a port of this host.
#include <cstdlib>

#include "check_lp_daemons.h"

static const char METHOD[] = "create_local_printer";

static char *value(const char *v) { return const_cast<char *>(v); }

int main() {
    adm_init();
    printer_record r = {};
    const adm_catalog *cat = &adm_printer_catalog;
    r.name = value(adm_required_arg(cat, METHOD, "printer_name"));
    r.port = value(adm_required_arg(cat, METHOD, "port"));
    const char *type = printer_arg("printer_type");
    r.printer_type = value(type ? type : "PS");
    const char *contents = printer_arg("file_contents");
    r.file_contents = value(contents ? contents : "postscript");
    r.description = value(printer_arg("description"));
    printer_flags(&r);
    r.allow_users = value(printer_arg("allow_users"));
    r.enabled = !printer_word(printer_arg("enable_printer"), "disable");
    r.accepting = !printer_word(printer_arg("accept_requests"), "reject");
    r.context = value(printer_arg("context"));
    r.original_host = value(printer_arg("original_host"));
    r.printer_host = value(printer_arg("printer_host"));
    int result = add_local_printer(&r);
    if (result != 0) fail_printer_result(METHOD, PRINTER_ADD_LOCAL, result, r.name);
    std::exit(0);
}
