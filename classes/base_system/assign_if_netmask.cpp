// assign_if_netmask: sets the netmask of a network interface.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg_net.h"

// Hands the interface and the netmask text to the shared assign_if_netmask and reports which of
// its steps failed.
static const char METHOD[] = "assign_if_netmask";
enum { MSG_BAD_NETMASK = 13 };

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    const char *net_if = adm_required_arg(cat, METHOD, "net_if");
    const char *netmask = adm_required_arg(cat, METHOD, "netmask");
    int r = assign_if_netmask(net_if, netmask);
    // The two known codes are tested first, so what reaches the last test is an ioctl failure;
    // errno still belongs to the call above.
    if (r == -2) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "socket", std::strerror(errno));
    if (r == -1) adm_cat_fail(cat, ADM_CLEAN, MSG_BAD_NETMASK, METHOD, netmask);
    if (r != 0) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "ioctl", std::strerror(errno));
    std::exit(0);
}
