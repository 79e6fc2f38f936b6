// get_bootparams_entry: the boot parameters of a client, as the text of
// its boot parameter table entry after the client's name.
#include <cstdlib>
#include <string>

#include "adm.h"
#include "tables.h"

static const char METHOD[] = "get_bootparams_entry";

int main() {
    adm_init();
    const char *ns = db_arg("nameservice");
    const char *hostname = db_arg("hostname");
    if (!hostname || !*hostname) db_missing(METHOD, "hostname");
    if (!local_tables(ns)) db_no_lookup(METHOD, ns, "bootparams");
    std::string text;
    bool matched = false;
    int r = scan_table(BOOTPARAMS_TABLE, [&](const TableEntry &e) {
        if (!same_name(e.fields[0], hostname)) return false;
        matched = true;
        for (size_t i = 1; i < e.fields.size(); ++i) text += (i > 1 ? " " : "") + e.fields[i];
        return true;
    });
    if (r) db_unreadable(METHOD, BOOTPARAMS_TABLE, r);
    if (!matched) db_not_found();
    db_set("filesystems", text);
    std::exit(0);
}
