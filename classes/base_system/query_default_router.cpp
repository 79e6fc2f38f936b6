// query_default_router: the default router the running kernel uses and the
// one named in the boot-time file.
#include <arpa/inet.h>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/route.h>
#include <netdb.h>
#include <netinet/in.h>

#include "adm_skel.h"
#include "hostcfg.h"

static const char METHOD[] = "query_default_router";
static const char DEFAULTROUTER_DB[] = "/etc/defaultrouter";
static const char ROUTE_TABLE[] = "/proc/net/route";

// The gateway of the kernel's default route (destination and mask 0, via a
// gateway), the one of lowest metric, which the kernel uses. Failures end
// the method.
static bool kernel_default_route(const adm_catalog *cat, struct in_addr *gw) {
    FILE *f = std::fopen(ROUTE_TABLE, "re");
    if (!f) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "open", std::strerror(errno));
    char line[512];
    bool found = false;
    unsigned long best = 0;
    errno = 0;
    // The first line names the columns; addresses are in hexadecimal, as
    // the 32-bit values of the addresses in network byte order.
    if (std::fgets(line, sizeof line, f)) {
        while (std::fgets(line, sizeof line, f)) {
            char ifname[64];
            unsigned int dest, gateway, flags, mask;
            int refcnt, use;
            unsigned long metric;
            if (std::sscanf(line, "%63s %x %x %x %d %d %lu %x", ifname, &dest, &gateway, &flags, &refcnt,
                            &use, &metric, &mask) != 8)
                continue;
            if (dest != 0 || mask != 0 || (flags & (RTF_UP | RTF_GATEWAY)) != (RTF_UP | RTF_GATEWAY))
                continue;
            if (found && metric >= best) continue;
            found = true;
            best = metric;
            gw->s_addr = gateway;
        }
    }
    if (std::ferror(f)) {
        int e = errno ? errno : EIO;
        std::fclose(f);
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "readmem", std::strerror(e));
    }
    std::fclose(f);
    return found;
}

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    struct in_addr gw;
    bool have_curr = kernel_default_route(cat, &gw);

    char perm[257];
    int r = read_db(DEFAULTROUTER_DB, perm, sizeof perm);
    if (r != 0 && r != ENOENT)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "read_db", std::strerror(r));
    if (r == 0) adm_args_set("perm_route", ADM_STRING, std::strlen(perm), perm);

    if (have_curr) {
        struct hostent *h = ::gethostbyaddr(&gw, 4, AF_INET);
        const char *name = h ? h->h_name : ::inet_ntoa(gw);
        adm_args_set("curr_route", ADM_STRING, std::strlen(name), name);
    } else if (r != 0) {
        // No default route at all: a failure with nothing to say.
        adm_err_cleanup(0, ADM_CLEAN);
        std::exit(1);
    }
    std::exit(0);
}
