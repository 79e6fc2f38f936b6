// assign_if_address: sets an interface's Internet address now, the host
// name it is configured under at boot, or both.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "adm_skel.h"
#include "hostcfg.h"
#include "hostcfg_net.h"

static const char METHOD[] = "assign_if_address";
enum { MSG_ONE_OF = 2, MSG_NO_NAME = 4, MSG_NO_HOST = 5 };

static const char *optional_arg(const char *name) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep) return "";
    return arg->valuep;
}

// The interface name becomes part of a path under /etc, so it must be a
// name an interface can have: 1 to 15 bytes, no "/", no blank or control
// character, not "." or "..".
static bool possible_if_name(const char *name) {
    size_t len = std::strlen(name);
    if (len == 0 || len >= IFNAMSIZ || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
    for (const char *p = name; *p; ++p)
        if (*p == '/' || static_cast<unsigned char>(*p) <= ' ' || *p == 0x7f) return false;
    return true;
}

// A host name goes into a one-line file, so it holds no blank or control
// character.
static bool one_word(const char *text) {
    for (const char *p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) <= ' ' || *p == 0x7f) return false;
    return true;
}

static int set_if_addr(const char *net_if, const struct sockaddr_in *sin) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct ifreq ifr;
    int r = -1;
    if (if_request(&ifr, net_if)) {
        std::memcpy(&ifr.ifr_addr, sin, sizeof *sin);
        r = ::ioctl(fd, SIOCSIFADDR, &ifr);
    }
    int e = errno;
    ::close(fd);
    errno = e;
    return r;
}

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    const char *net_if = adm_required_arg(cat, METHOD, "net_if");
    int mask = adm_takeeffect(cat, METHOD);
    const char *hostname = optional_arg("hostname");
    const char *ip_addr = optional_arg("ip_addr");
    if (!possible_if_name(net_if)) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, net_if, "net_if");
    if (!one_word(hostname)) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, hostname, "hostname");

    struct sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    if (*ip_addr && !::inet_aton(ip_addr, &sin.sin_addr))
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, ip_addr, "ip_addr");
    if (!*hostname && !*ip_addr) {
        char group[32];
        std::snprintf(group, sizeof group, "%s, %s", "ip_addr", "hostname");
        adm_cat_fail(cat, ADM_CLEAN, MSG_ONE_OF, METHOD, group);
    }

    // Only the half that this change needs is looked up.
    if (!*hostname && (mask & TAKE_EFFECT_BOOT)) {
        struct hostent *h = ::gethostbyaddr(&sin.sin_addr, 4, AF_INET);
        if (!h) adm_cat_fail(cat, ADM_CLEAN, MSG_NO_NAME, METHOD, ip_addr);
        hostname = h->h_name;
    } else if (!*ip_addr && (mask & TAKE_EFFECT_NOW)) {
        struct hostent *h = ::gethostbyname(hostname);
        if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0])
            adm_cat_fail(cat, ADM_CLEAN, MSG_NO_HOST, METHOD, hostname);
        std::memcpy(&sin.sin_addr, h->h_addr_list[0], 4);
    }

    if ((mask & TAKE_EFFECT_NOW) && set_if_addr(net_if, &sin) < 0)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "set_if_addr", std::strerror(errno));
    if ((mask & TAKE_EFFECT_BOOT) && *hostname) {
        char path[1024];
        std::snprintf(path, sizeof path, "/etc/hostname.%s", net_if);
        if (int r = replace_db(path, hostname); r != 0)
            adm_cat_fail(cat, adm_boot_failure_cleanup(mask), ADM_MSG_FAILED, METHOD, "replace_db",
                         std::strerror(r));
    }
    std::exit(0);
}
