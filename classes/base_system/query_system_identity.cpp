// query_system_identity: the host's identity strings as the kernel gives them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "adm_sysinfo.h"

// Walks a table that pairs each output name with a sysinfo command and sends every string as an
// output, rewriting only the hardware serial on the way; the first failing command ends the
// method.
static const char METHOD[] = "query_system_identity";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    static const struct {
        const char *output;
        int command;
    } items[] = {
        {"sysname", SI_SYSNAME},         {"hostname", SI_HOSTNAME},   {"release", SI_RELEASE},
        {"version", SI_VERSION},         {"machine", SI_MACHINE},     {"architecture", SI_ARCHITECTURE},
        {"hw_provider", SI_HW_PROVIDER}, {"hw_serial", SI_HW_SERIAL}, {"domain", SI_SRPC_DOMAIN},
    };
    for (const auto &item : items) {
        char buf[257];
        if (sysinfo(item.command, buf, sizeof buf) == -1)
            adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "sysinfo", std::strerror(errno));
        if (item.command == SI_HW_SERIAL) {
            // The host id is read as a decimal number and shown in hexadecimal.
            char *end;
            // strtoul reports overflow only through errno. Where long has 32 bits, its overflow
            // result would otherwise pass the range test below.
            errno = 0;
            unsigned long serial = std::strtoul(buf, &end, 10);
            // Text that is not one whole decimal number within 32 bits stays as it is; "255"
            // becomes "ff".
            if (end != buf && *end == '\0' && errno == 0 && serial <= 0xffffffffUL)
                std::snprintf(buf, sizeof buf, "%lx", serial);
        }
        adm_args_set(item.output, ADM_STRING, std::strlen(buf), buf);
    }
    std::exit(0);
}
