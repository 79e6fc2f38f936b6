// query_if_address: the Internet address of one network interface.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg_net.h"

// Looks up the address of the named interface as text and returns it together with the name that
// was asked for.
static const char METHOD[] = "query_if_address";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    const char *net_if = adm_required_arg(cat, METHOD, "net_if");
    char addr[IF_ADDR_SIZE];
    int r = query_if_address(net_if, addr);
    // A result of -1 means the socket could not be opened; other nonzero results are reported as
    // ioctl failures.
    if (r != 0)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, r == -1 ? "socket" : "ioctl",
                     std::strerror(errno));
    adm_args_set("net_if", ADM_STRING, std::strlen(net_if), net_if);
    adm_args_set("ip_addr", ADM_STRING, std::strlen(addr), addr);
    std::exit(0);
}
