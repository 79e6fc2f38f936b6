// prepare_install_client: makes this server ready to boot a client from
// the network into the installer of an install image.
#include <cstdlib>

#include "adm.h"
#include "adm_skel.h"
#include "hostcfg_client.h"

static const char METHOD[] = "prepare_install_client";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    const char *id = adm_method_id(METHOD);
    adm_err_cleanup(0, ADM_CLEAN);

    adm_required_arg(cat, id, "hostname");
    const char *ip_addr = adm_required_arg(cat, id, "ip_addr");
    if (!*ip_addr) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, "\"\"", "ip_addr");
    const char *install_hostname = adm_required_arg(cat, id, "install_hostname");
    if (!*install_hostname) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, "\"\"", "install_hostname");
    const char *isa, *karch, *machine, *release;
    if (int e = get_arch_strings(&isa, &karch, &machine, &release))
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, id, arch_xlate(e));
    const char *install_hierarchy = adm_required_arg(cat, id, "install_hierarchy");
    const char *rootpath;
    _get_input_arg("rootpath", &rootpath, id, "", 0);

    // The boot area operation records its own error and cleanliness; a
    // client that cannot boot is a failure of this method too.
    int r = isa_is_x86(isa) ? setup_rplboot_dir(id, ip_addr, karch, install_hierarchy, isa, machine, release)
                            : setup_tftpboot_dir(id, install_hostname, ip_addr, karch, install_hierarchy, isa,
                                                 machine, release);
    std::exit(r == 0 ? 0 : 1);
}
