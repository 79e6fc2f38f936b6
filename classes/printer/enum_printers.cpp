// enum_printers: one row per printer of this host's print service.
#include <cstdlib>
#include <cstring>

#include "check_lp_daemons.h"

static const char METHOD[] = "enum_printers";
enum { MSG_QUERY = 7 };

static void put(const char *name, const char *value) {
    adm_args_set(name, ADM_STRING, std::strlen(value), value);
}

int main() {
    adm_init();
    check_lp_daemons(METHOD);
    // The context is optional here; when it is absent, null goes to the library.
    const char *context = printer_arg("context");
    printer_record *printers;
    int count = enum_printers(&printers, context);
    // Only a negative count is an error; with no printers the method sets no rows and still exits
    // with status 0.
    if (count < 0) adm_cat_fail(&adm_printer_catalog, ADM_CLEAN, MSG_QUERY, METHOD, "lpstat -L -p -D");
    for (int i = 0; i < count; ++i) {
        put("printer_name", printers[i].name);
        put("printer_host", printers[i].printer_host);
        if (printers[i].description) put("description", printers[i].description);
        // Ends this printer's row, so it must follow the values set in the same pass.
        adm_args_markr();
    }
    std::exit(0);
}
