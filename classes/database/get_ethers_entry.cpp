// get_ethers_entry: the Ethernet address of a host.
#include <cstdlib>
#include <netinet/ether.h>
#include <string>

#include "adm.h"
#include "tables.h"

static const char METHOD[] = "get_ethers_entry";

int main() {
    adm_init();
    const char *ns = db_arg("nameservice");
    const char *hostname = db_arg("hostname");
    if (!hostname || !*hostname) db_missing(METHOD, "hostname");
    std::string addr;
    if (local_tables(ns)) {
        int r = scan_table(ETHERS_TABLE, [&](const TableEntry &e) {
            // A line holds the address first and the host name second; lines with fewer than two
            // fields are passed over.
            if (e.fields.size() < 2 || !same_name(e.fields[1], hostname)) return false;
            addr = e.fields[0];
            return true;
        });
        if (r) db_unreadable(METHOD, ETHERS_TABLE, r);
    } else {
        struct ether_addr ea;
        // ether_hostton returns 0 on success. ether_ntoa answers in a static buffer, so the text
        // is copied into addr at once.
        if (ether_hostton(hostname, &ea) == 0) addr = ether_ntoa(&ea);
    }
    // Either route leaves addr empty when the host has no match.
    if (addr.empty()) db_not_found();
    db_set("ether_addr", addr);
    std::exit(0);
}
