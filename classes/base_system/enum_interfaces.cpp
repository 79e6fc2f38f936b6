// enum_interfaces: the names of the host's network interfaces, one row each.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg_net.h"

// Fetches the interface records into one buffer and sends each name as an output row of its own.
static const char METHOD[] = "enum_interfaces";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_base_system_catalog;
    struct ifconf list;
    int r = enum_interfaces(&list);
    if (r != 0) {
        const char *step = r == -1 ? "socket" : r == -2 ? "ioctl" : "malloc";
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, step, std::strerror(errno));
    }
    // Only whole records are read: a shorter rest at the end of the buffer is left out.
    for (int off = 0; off + static_cast<int>(IF_RECORD_SIZE) <= list.ifc_len; off += IF_RECORD_SIZE) {
        const char *name = list.ifc_buf + off;
        // A name may fill all IFNAMSIZ bytes without a closing null, so its length is bounded.
        adm_args_set("net_if", ADM_STRING, strnlen(name, IFNAMSIZ), name);
        adm_args_markr();
    }
    std::exit(0);
}
