// get_timezone_entry: the time zone of a host, from the time-zone table:
// lines "ZONE NAME" where NAME is a host name or a domain; the host's own
// line wins over its domain's.
#include <cstdlib>
#include <string>

#include "adm.h"
#include "tables.h"

static const char METHOD[] = "get_timezone_entry";

int main() {
    adm_init();
    const char *ns = db_arg("nameservice");
    const char *hostname = db_arg("hostname");
    const char *domain = db_arg("domain");
    if (!hostname || !*hostname) db_missing(METHOD, "hostname");
    if (!local_tables(ns)) db_no_lookup(METHOD, ns, "timezone");
    std::string by_host, by_domain;
    int r = scan_table(TIMEZONE_TABLE, [&](const TableEntry &e) {
        // A one-field line is this host's own zone, not a table entry.
        if (e.fields.size() < 2) return false;
        if (by_host.empty() && same_name(e.fields[1], hostname)) by_host = e.fields[0];
        if (by_domain.empty() && domain && *domain && same_name(e.fields[1], domain)) by_domain = e.fields[0];
        return !by_host.empty();
    });
    if (r) db_unreadable(METHOD, TIMEZONE_TABLE, r);
    std::string zone = by_host.empty() ? by_domain : by_host;
    if (zone.empty()) db_not_found();
    db_set("timezone", zone);
    std::exit(0);
}
