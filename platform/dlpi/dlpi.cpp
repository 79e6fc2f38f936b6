/*
 * Carries DLPI requests and replies over Unix sequenced-packet sockets behind the putmsg and
 * getmsg calls. dlpi_open either connects to a provider listening at the path or makes a socket
 * pair whose far end is answered in this process. For such a pair, putmsg sends the request and
 * has it answered before returning, so a following getmsg finds the reply queued. The map from
 * descriptor to built-in provider is the state these calls share, and dlpi_close takes a
 * descriptor out of it. Attach, bind, unbind and detach move a built-in provider between its
 * states.
 */
#include "adm_dlpi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <net/if.h>
#include <net/if_arp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The built-in provider of one open descriptor: it reads each request from
// its end of a socket pair as soon as it is sent and queues the reply, so
// that getmsg reads replies alike from either kind of provider.
struct builtin {
    // The provider's end of the pair. The struct is copied into the map, so it has no closing
    // destructor; dlpi_close closes this end.
    int peer = -1;
    // Last component of the opened path, used as the interface name prefix.
    std::string driver;
    std::string ifname;
    // Attach leads to DL_UNBOUND and bind to DL_IDLE; unbind and detach go back the same way.
    t_uscalar_t state = DL_UNATTACHED;
    // Meaningful only in DL_IDLE; unbind leaves the old value behind.
    t_uscalar_t sap = 0;
};

// Keyed by the caller's end of the pair. A descriptor connected to a listening socket has no
// entry, which is how putmsg tells the two kinds apart.
std::map<int, builtin> &builtins() {
    static std::map<int, builtin> open;
    return open;
}

// Appends the raw bytes of v in host order, so T must be trivially copyable.
template <typename T>
void put(std::vector<char> &msg, const T &v) {
    size_t at = msg.size();
    msg.resize(at + sizeof v);
    std::memcpy(msg.data() + at, &v, sizeof v);
}

// Copies instead of casting, so off needs no alignment. A field that would run past the end of the
// request reads as zero.
template <typename T>
T field(const std::vector<char> &req, size_t off) {
    T v{};
    if (off + sizeof v <= req.size()) std::memcpy(&v, req.data() + off, sizeof v);
    return v;
}

std::vector<char> error_ack(t_uscalar_t primitive, t_uscalar_t dl_errno, int unix_errno = 0) {
    std::vector<char> m;
    put(m, dl_error_ack_t{DL_ERROR_ACK, primitive, dl_errno, static_cast<t_uscalar_t>(unix_errno)});
    return m;
}

std::vector<char> ok_ack(t_uscalar_t primitive) {
    std::vector<char> m;
    put(m, dl_ok_ack_t{DL_OK_ACK, primitive});
    return m;
}

// The hardware address of interface NAME: SIOCGIFHWADDR gives the bytes,
// the interface's addr_len in sysfs how many of them count.
bool hw_address(const std::string &name, std::vector<unsigned char> &addr, int &family, int &err) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct ifreq ifr = {};
    // Relies on attach having refused names of IFNAMSIZ or more characters; the zeroed ifr
    // supplies the terminator.
    std::memcpy(ifr.ifr_name, name.data(), name.size());
    int r = ::ioctl(fd, SIOCGIFHWADDR, &ifr);
    // Saved before close, which may change errno.
    err = errno;
    ::close(fd);
    if (r < 0) return false;
    family = ifr.ifr_hwaddr.sa_family;
    // Fallback length for when sysfs gives no number.
    size_t len = family == ARPHRD_ETHER || family == ARPHRD_LOOPBACK ? 6 : 0;
    if (FILE *f = std::fopen(("/sys/class/net/" + name + "/addr_len").c_str(), "re")) {
        unsigned n;
        if (std::fscanf(f, "%u", &n) == 1) len = n;
        std::fclose(f);
    }
    // sa_data bounds what the ioctl can return, so a longer length from sysfs is cut to it.
    len = std::min(len, sizeof ifr.ifr_hwaddr.sa_data);
    addr.assign(ifr.ifr_hwaddr.sa_data, ifr.ifr_hwaddr.sa_data + len);
    return true;
}

std::vector<char> info_ack(const builtin &b) {
    std::vector<unsigned char> hw;
    int family = ARPHRD_ETHER, err = 0;
    t_uscalar_t mtu = 1500;
    if (b.state != DL_UNATTACHED) {
        // The result is not needed: on failure hw stays empty and family stays ARPHRD_ETHER, and
        // the reply is still sent.
        hw_address(b.ifname, hw, family, err);
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct ifreq ifr = {};
        std::memcpy(ifr.ifr_name, b.ifname.data(), b.ifname.size());
        if (fd >= 0 && ::ioctl(fd, SIOCGIFMTU, &ifr) == 0) mtu = static_cast<t_uscalar_t>(ifr.ifr_mtu);
        if (fd >= 0) ::close(fd);
    }
    dl_info_ack_t a = {};
    a.dl_primitive = DL_INFO_ACK;
    a.dl_max_sdu = mtu;
    a.dl_min_sdu = 1;
    a.dl_addr_length = 6 + 2;  // physical address, then the 2-byte SAP
    a.dl_mac_type = family == ARPHRD_ETHER || family == ARPHRD_LOOPBACK ? DL_ETHER : DL_OTHER;
    a.dl_current_state = b.state;
    // Two bytes of SAP; the negative sign says that they follow the physical address.
    a.dl_sap_length = -2;
    a.dl_service_mode = DL_CLDLS;
    a.dl_provider_style = DL_STYLE2;
    a.dl_version = DL_VERSION_2;
    a.dl_brdcst_addr_length = 6;
    std::vector<char> m;
    // Reserves room for the header. The offsets are known only as the addresses are appended, so
    // the finished header is copied over this one at the end. With a 6-byte address in DL_IDLE,
    // the broadcast address starts 8 bytes after the header.
    put(m, a);
    if (b.state == DL_IDLE && hw.size() == 6) {
        a.dl_addr_offset = static_cast<t_uscalar_t>(m.size());
        m.insert(m.end(), hw.begin(), hw.end());
        put(m, static_cast<uint16_t>(b.sap));
    }
    a.dl_brdcst_addr_offset = static_cast<t_uscalar_t>(m.size());
    m.insert(m.end(), 6, static_cast<char>(0xff));
    std::memcpy(m.data(), &a, sizeof a);
    return m;
}

// Checks come before any change to b, so a refused request leaves the provider in its earlier
// state.
std::vector<char> answer(builtin &b, const std::vector<char> &req) {
    if (req.size() < sizeof(t_uscalar_t)) return error_ack(0, DL_BADPRIM);
    t_uscalar_t prim = field<t_uscalar_t>(req, 0);
    switch (prim) {
        case DL_INFO_REQ:
            return info_ack(b);
        case DL_ATTACH_REQ: {
            if (req.size() < sizeof(dl_attach_req_t)) return error_ack(prim, DL_BADPRIM);
            if (b.state != DL_UNATTACHED) return error_ack(prim, DL_OUTSTATE);
            // The unit number follows the primitive: driver "eth" with unit 1 gives "eth1".
            std::string name = b.driver + std::to_string(field<t_uscalar_t>(req, 4));
            if (name.size() >= IFNAMSIZ || ::if_nametoindex(name.c_str()) == 0)
                return error_ack(prim, DL_BADPPA);
            b.ifname = name;
            b.state = DL_UNBOUND;
            return ok_ack(prim);
        }
        case DL_DETACH_REQ:
            if (b.state != DL_UNBOUND) return error_ack(prim, DL_OUTSTATE);
            b.state = DL_UNATTACHED;
            return ok_ack(prim);
        case DL_BIND_REQ: {
            if (req.size() < sizeof(dl_bind_req_t)) return error_ack(prim, DL_BADPRIM);
            if (b.state != DL_UNBOUND) return error_ack(prim, DL_OUTSTATE);
            t_uscalar_t sap = field<t_uscalar_t>(req, 4);
            // The SAP travels as two bytes at the end of the address, hence the limit.
            if (sap > 0xffff) return error_ack(prim, DL_BADSAP);
            // Tested as a bit, so a request that names further modes as well is accepted.
            if (!(field<uint16_t>(req, 12) & DL_CLDLS)) return error_ack(prim, DL_NOTSUPPORTED);
            std::vector<unsigned char> hw;
            int family, err;
            // Done before the state changes, so a failed lookup leaves the stream in DL_UNBOUND.
            if (!hw_address(b.ifname, hw, family, err)) return error_ack(prim, DL_SYSERR, err);
            b.sap = sap;
            b.state = DL_IDLE;
            std::vector<char> m;
            // The length counts the SAP too, 6 + 2 = 8 for Ethernet, and the address begins right
            // after the header.
            put(m, dl_bind_ack_t{DL_BIND_ACK, sap, static_cast<t_uscalar_t>(hw.size() + 2),
                                 static_cast<t_uscalar_t>(sizeof(dl_bind_ack_t)), 0, 0});
            m.insert(m.end(), hw.begin(), hw.end());
            put(m, static_cast<uint16_t>(sap));
            return m;
        }
        case DL_UNBIND_REQ:
            if (b.state != DL_IDLE) return error_ack(prim, DL_OUTSTATE);
            b.state = DL_UNBOUND;
            return ok_ack(prim);
        case DL_PHYS_ADDR_REQ: {
            if (req.size() < sizeof(dl_phys_addr_req_t)) return error_ack(prim, DL_BADPRIM);
            if (b.state == DL_UNATTACHED) return error_ack(prim, DL_OUTSTATE);
            // The factory address is not known apart from the current one.
            if (field<t_uscalar_t>(req, 4) != DL_CURR_PHYS_ADDR) return error_ack(prim, DL_NOTSUPPORTED);
            std::vector<unsigned char> hw;
            int family, err;
            if (!hw_address(b.ifname, hw, family, err)) return error_ack(prim, DL_SYSERR, err);
            std::vector<char> m;
            put(m, dl_phys_addr_ack_t{DL_PHYS_ADDR_ACK, static_cast<t_uscalar_t>(hw.size()),
                                      static_cast<t_uscalar_t>(sizeof(dl_phys_addr_ack_t))});
            m.insert(m.end(), hw.begin(), hw.end());
            return m;
        }
        default:
            return error_ack(prim, DL_BADPRIM);
    }
}

// Answers the request just sent on the built-in provider B.
void serve(builtin &b) {
    std::vector<char> req(4096);
    // putmsg has already queued the request, so there is nothing to wait for.
    ssize_t n = ::recv(b.peer, req.data(), req.size(), MSG_DONTWAIT);
    if (n < 0) return;
    req.resize(static_cast<size_t>(n));
    std::vector<char> reply = answer(b, req);
    ::send(b.peer, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace

int dlpi_open(const char *path, int flags) {
    (void)flags;
    struct stat st;
    bool exists = ::stat(path, &st) == 0;
    // A missing path is no error: its last component still names a driver for the built-in
    // provider. Other stat failures go to the caller.
    if (!exists && errno != ENOENT && errno != ENOTDIR) return -1;
    if (exists && S_ISSOCK(st.st_mode)) {
        struct sockaddr_un sa = {};
        sa.sun_family = AF_UNIX;
        // The terminator must fit too, so a path exactly as long as sun_path is refused.
        if (std::strlen(path) >= sizeof sa.sun_path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::strcpy(sa.sun_path, path);
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<struct sockaddr *>(&sa), sizeof sa) != 0) {
            int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        return fd;
    }
    int sv[2];
    // Sequenced packets keep message boundaries, so one send is one request and one receive is one
    // reply.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    const char *slash = std::strrchr(path, '/');
    builtin b;
    b.peer = sv[1];
    b.driver = slash ? slash + 1 : path;
    builtins()[sv[0]] = b;
    return sv[0];
}

int putmsg(int fd, const struct strbuf *ctl, const struct strbuf *data, int flags) {
    (void)flags;
    // Only a control part can be sent; a non-empty data part gives EINVAL.
    if ((data && data->len > 0) || !ctl || ctl->len < 0 || (ctl->len > 0 && !ctl->buf)) {
        errno = EINVAL;
        return -1;
    }
    ssize_t n = ::send(fd, ctl->buf, static_cast<size_t>(ctl->len), MSG_NOSIGNAL);
    if (n < 0) return -1;
    auto it = builtins().find(fd);
    if (it != builtins().end()) serve(it->second);
    return 0;
}

int getmsg(int fd, struct strbuf *ctl, struct strbuf *data, int *flagsp) {
    if (!ctl || ctl->maxlen < 0 || (ctl->maxlen > 0 && !ctl->buf)) {
        errno = EINVAL;
        return -1;
    }
    struct iovec iov = {ctl->buf, static_cast<size_t>(ctl->maxlen)};
    struct msghdr mh = {};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    // recvmsg rather than recv, because msg_flags tells whether the reply was cut. It blocks on a
    // blocking descriptor until a message arrives or the peer closes.
    ssize_t n = ::recvmsg(fd, &mh, 0);
    if (n < 0) return -1;
    ctl->len = static_cast<int>(n);
    // A length of -1 tells the caller that there is no data part.
    if (data) data->len = -1;
    if (flagsp) *flagsp = 0;
    return (mh.msg_flags & MSG_TRUNC) ? MORECTL : 0;
}

int dlpi_close(int fd) {
    auto it = builtins().find(fd);
    if (it != builtins().end()) {
        ::close(it->second.peer);
        // The system reuses descriptor numbers, so an entry left here could make putmsg treat a
        // later, unrelated descriptor as built-in.
        builtins().erase(it);
    }
    return ::close(fd);
}
