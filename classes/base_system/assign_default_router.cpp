// assign_default_router: names the default router in the boot-time file.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

#include "adm_skel.h"
#include "hostcfg.h"

static const char METHOD[] = "assign_default_router";
static const char DEFAULTROUTER_DB[] = "/etc/defaultrouter";
enum { MSG_NO_NAME = 4, MSG_NO_HOST = 5 };

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    const char *route = adm_required_arg(cat, METHOD, "route");
    struct in_addr addr;
    struct hostent *h;
    if (!::inet_aton(route, &addr)) {
        h = ::gethostbyname(route);
        if (!h) adm_cat_fail(cat, ADM_CLEAN, MSG_NO_HOST, METHOD, route);
    } else {
        h = ::gethostbyaddr(&addr, 4, AF_INET);
        if (!h) adm_cat_fail(cat, ADM_CLEAN, MSG_NO_NAME, METHOD, route);
    }
    // The file receives the official name of the entry, not the text given.
    if (int r = replace_db(DEFAULTROUTER_DB, h->h_name); r != 0)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "replace_db", std::strerror(r));
    std::exit(0);
}
