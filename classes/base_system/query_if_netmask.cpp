// query_if_netmask: the netmask of one network interface.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "adm_skel.h"
#include "hostcfg_net.h"

// Asks the kernel for the netmask through a throwaway datagram socket and returns it in dotted
// form with the interface name.
static const char METHOD[] = "query_if_netmask";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    const char *net_if = adm_required_arg(cat, METHOD, "net_if");
    // The socket only gives ioctl something to work on; no packet is sent.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "socket", std::strerror(errno));
    struct ifreq ifr;
    if (!if_request(&ifr, net_if) || ::ioctl(fd, SIOCGIFNETMASK, &ifr) < 0) {
        // close may change errno, so the cause is saved before it.
        int e = errno;
        ::close(fd);
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "ioctl", std::strerror(e));
    }
    ::close(fd);
    struct sockaddr_in mask;
    std::memcpy(&mask, &ifr.ifr_netmask, sizeof mask);
    // The text lies in a static buffer that the next inet_ntoa call overwrites.
    const char *text = ::inet_ntoa(mask.sin_addr);
    adm_args_set("net_if", ADM_STRING, std::strlen(ifr.ifr_name), ifr.ifr_name);
    adm_args_set("netmask", ADM_STRING, std::strlen(text), text);
    std::exit(0);
}
