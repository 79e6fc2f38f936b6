#include "adm_sysinfo.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

bool read_line(const char *path, std::string &out) {
    FILE *f = std::fopen(path, "re");
    if (!f) return false;
    char buf[257];
    bool ok = std::fgets(buf, sizeof buf, f) != nullptr;
    std::fclose(f);
    if (!ok) return false;
    out = buf;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return !out.empty();
}

// The host id: the four bytes of /etc/hostid in host order. Without that
// file the C library would ask the name service for the host's address,
// which a statically linked program cannot do; the first 32 bits of the
// machine id (/etc/machine-id, fixed when the system was installed) stand
// in, and 0 when neither file is there.
uint32_t host_id() {
    uint32_t id = 0;
    if (FILE *f = std::fopen("/etc/hostid", "re")) {
        bool ok = std::fread(&id, sizeof id, 1, f) == 1;
        std::fclose(f);
        if (ok) return id;
    }
    std::string mid;
    if (read_line("/etc/machine-id", mid) && mid.size() >= 8) {
        char *end;
        std::string head = mid.substr(0, 8);
        unsigned long v = std::strtoul(head.c_str(), &end, 16);
        if (*end == '\0') return static_cast<uint32_t>(v);
    }
    return 0;
}

bool value_of(int command, std::string &v) {
    struct utsname u;
    if (::uname(&u) != 0) return false;
    char buf[257] = {0};
    switch (command) {
        case SI_SYSNAME:
            v = u.sysname;
            return true;
        case SI_HOSTNAME:
            if (::gethostname(buf, sizeof buf - 1) != 0) return false;
            v = buf;
            return true;
        case SI_RELEASE:
            v = u.release;
            return true;
        case SI_VERSION:
            v = u.version;
            return true;
        case SI_MACHINE:
        case SI_ARCHITECTURE:
            v = u.machine;
            return true;
        case SI_HW_SERIAL:
            // The host id is a 32-bit number; it is given unsigned so that the
            // decimal text always reads back as the same value.
            v = std::to_string(static_cast<unsigned long>(host_id()));
            return true;
        case SI_HW_PROVIDER:
            if (!read_line("/sys/class/dmi/id/sys_vendor", v)) v = "unknown";
            return true;
        case SI_SRPC_DOMAIN:
            if (::getdomainname(buf, sizeof buf - 1) != 0) return false;
            // The kernel reports an unset domain name as "(none)".
            v = std::strcmp(buf, "(none)") == 0 ? "" : buf;
            return true;
        default:
            errno = EINVAL;
            return false;
    }
}

}  // namespace

long sysinfo(int command, char *buf, long count) {
    if (count < 0 || (count > 0 && !buf)) {
        errno = EINVAL;
        return -1;
    }
    std::string v;
    if (!value_of(command, v)) return -1;
    if (count > 0) {
        size_t n = std::min(v.size(), static_cast<size_t>(count) - 1);
        std::memcpy(buf, v.data(), n);
        buf[n] = '\0';
    }
    return static_cast<long>(v.size()) + 1;
}
