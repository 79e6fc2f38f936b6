// get_hosts_entry: the host table entry of a host name or an address.
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <string>

#include "adm.h"
#include "tables.h"

static const char METHOD[] = "get_hosts_entry";

// Ends the process, so the local branch in main does not run on into the resolver lookup.
static void found(const std::string &name, const std::string &addr, const std::string &comment) {
    db_set("hostname", name);
    db_set("ip_addr", addr);
    db_set("comment", comment);
    std::exit(0);
}

int main() {
    adm_init();
    const char *ns = db_arg("nameservice");
    const char *hostname = db_arg("hostname");
    const char *ip_addr = db_arg("ip_addr");
    // Empty arguments count as absent, so an empty address does not keep the name from being used.
    if (hostname && !*hostname) hostname = nullptr;
    if (ip_addr && !*ip_addr) ip_addr = nullptr;
    if (!hostname && !ip_addr) db_missing(METHOD, "hostname");

    if (local_tables(ns)) {
        // By address when one is given, else by name or alias.
        TableEntry hit;
        bool matched = false;
        int r = scan_table(HOSTS_TABLE, [&](const TableEntry &e) {
            if (e.fields.size() < 2) return false;
            if (ip_addr)
                matched = e.fields[0] == ip_addr;
            else
                for (size_t i = 1; i < e.fields.size() && !matched; ++i)
                    matched = same_name(e.fields[i], hostname);
            // Copied because the entry is needed after the scan is over.
            if (matched) hit = e;
            return matched;
        });
        if (r) db_unreadable(METHOD, HOSTS_TABLE, r);
        if (!matched) db_not_found();
        // Gives the first name on the line, even when the host was asked for by an alias.
        found(hit.fields[1], hit.fields[0], hit.comment);
    }

    // Other name services: the system's resolver, as the switch file has it.
    struct hostent *h;
    if (ip_addr) {
        struct in_addr a;
        // Only a well-formed dotted IPv4 address yields 1; anything else is reported as not found.
        if (inet_pton(AF_INET, ip_addr, &a) != 1) db_not_found();
        h = gethostbyaddr(&a, sizeof a, AF_INET);
    } else {
        h = gethostbyname2(hostname, AF_INET);
    }
    if (!h || !h->h_addr_list[0]) db_not_found();
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, h->h_addr_list[0], text, sizeof text);
    // An address that was asked for is returned as given, otherwise the first one the resolver
    // lists. The resolver has no comment to pass on.
    found(h->h_name, ip_addr ? ip_addr : text, "");
}
