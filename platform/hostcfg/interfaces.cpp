#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "hostcfg_net.h"

namespace {

// A datagram socket of the Internet family that closes itself, keeping the
// errno of the last request.
struct inet_socket {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ~inet_socket() {
        if (fd >= 0) {
            int e = errno;
            ::close(fd);
            errno = e;
        }
    }
};

// The kernel's interface list for one IPv4 address each. It says how many
// bytes it needs when asked with no buffer; interfaces can appear between
// the two calls, so a list that fills the buffer is asked for again.
int kernel_ifconf(int fd, std::vector<struct ifreq> &reqs) {
    struct ifconf ifc = {};
    if (::ioctl(fd, SIOCGIFCONF, &ifc) < 0) return -2;
    size_t count = static_cast<size_t>(ifc.ifc_len) / sizeof(struct ifreq) + 8;
    for (;;) {
        reqs.assign(count, {});
        ifc.ifc_len = static_cast<int>(count * sizeof(struct ifreq));
        ifc.ifc_req = reqs.data();
        if (::ioctl(fd, SIOCGIFCONF, &ifc) < 0) return -2;
        size_t got = static_cast<size_t>(ifc.ifc_len) / sizeof(struct ifreq);
        if (got < count) {
            reqs.resize(got);
            return 0;
        }
        count *= 2;
    }
}

int list_interfaces(struct ifconf *list) {
    inet_socket s;
    if (s.fd < 0) return -1;
    std::vector<struct ifreq> reqs;
    if (int r = kernel_ifconf(s.fd, reqs); r != 0) return r;

    // An interface with several addresses appears once per address.
    std::unordered_set<std::string> seen;
    auto *buf = static_cast<char *>(std::malloc(reqs.size() * IF_RECORD_SIZE + 1));
    if (!buf) throw std::bad_alloc();
    list->ifc_buf = buf;
    size_t n = 0;
    for (const struct ifreq &r : reqs) {
        std::string name(r.ifr_name, strnlen(r.ifr_name, sizeof r.ifr_name));
        if (!seen.insert(name).second) continue;
        if_record rec = {};
        std::memcpy(rec.name, name.data(), name.size());
        rec.addr = r.ifr_addr;
        std::memcpy(buf + n * IF_RECORD_SIZE, &rec, IF_RECORD_SIZE);
        ++n;
    }
    list->ifc_len = static_cast<int>(n * IF_RECORD_SIZE);
    return 0;
}

}  // namespace

bool if_request(struct ifreq *ifr, const char *name) {
    std::memset(ifr, 0, sizeof *ifr);
    size_t len = name ? std::strlen(name) : 0;
    if (!name || len >= sizeof ifr->ifr_name) {
        errno = ENODEV;
        return false;
    }
    std::memcpy(ifr->ifr_name, name, len);
    return true;
}

int enum_interfaces(struct ifconf *list) {
    list->ifc_len = 0;
    list->ifc_buf = nullptr;
    try {
        return list_interfaces(list);
    } catch (const std::bad_alloc &) {
        std::free(list->ifc_buf);
        list->ifc_len = 0;
        list->ifc_buf = nullptr;
        errno = ENOMEM;
        return -3;
    }
}

int query_if_address(const char *name, char *addr) {
    inet_socket s;
    if (s.fd < 0) return -1;
    struct ifreq ifr;
    if (!if_request(&ifr, name)) return -2;
    if (::ioctl(s.fd, SIOCGIFADDR, &ifr) < 0) return -2;
    struct sockaddr_in sin;
    std::memcpy(&sin, &ifr.ifr_addr, sizeof sin);
    if (!::inet_ntop(AF_INET, &sin.sin_addr, addr, IF_ADDR_SIZE)) return -2;
    return 0;
}

int assign_if_netmask(const char *name, const char *mask) {
    struct in_addr m;
    // inet_pton takes exactly four decimal parts; the ones of a mask must
    // be contiguous from the top.
    if (!mask || ::inet_pton(AF_INET, mask, &m) != 1) {
        errno = EINVAL;
        return -1;
    }
    uint32_t bits = ntohl(m.s_addr);
    if (bits & (~bits >> 1)) {
        errno = EINVAL;
        return -1;
    }
    inet_socket s;
    if (s.fd < 0) return -2;
    struct ifreq ifr;
    if (!if_request(&ifr, name)) return -3;
    struct sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr = m;
    std::memcpy(&ifr.ifr_netmask, &sin, sizeof sin);
    if (::ioctl(s.fd, SIOCSIFNETMASK, &ifr) < 0) return -3;
    return 0;
}

namespace {

// Sets or clears FLAG in FLAGS by WORD: ON sets it, OFF clears it, an
// empty word leaves it. false for any other word.
bool apply_word(const char *word, const char *on, const char *off, short flag, short &flags) {
    if (!word || !*word) return true;
    if (std::strcmp(word, on) == 0)
        flags = static_cast<short>(flags | flag);
    else if (std::strcmp(word, off) == 0)
        flags = static_cast<short>(flags & ~flag);
    else
        return false;
    return true;
}

}  // namespace

int assign_if_flags(const char *name, const char *status, const char *trailers, const char *arp,
                    const char *priv) {
    inet_socket s;
    if (s.fd < 0) return -1;
    struct ifreq ifr;
    if (!if_request(&ifr, name)) return -2;
    if (::ioctl(s.fd, SIOCGIFFLAGS, &ifr) < 0) return -2;
    short flags = ifr.ifr_flags;
    bool ok = apply_word(status, "up", "down", IFF_UP, flags) &&
              apply_word(trailers, "no", "yes", IFF_NOTRAILERS, flags) &&
              apply_word(arp, "no", "yes", IFF_NOARP, flags);
    if (!ok || (priv && *priv && std::strcmp(priv, "no") != 0)) {
        errno = ok && std::strcmp(priv, "yes") == 0 ? EOPNOTSUPP : EINVAL;
        return -2;
    }
    ifr.ifr_flags = flags;
    if (::ioctl(s.fd, SIOCSIFFLAGS, &ifr) < 0) return -2;
    return 0;
}
