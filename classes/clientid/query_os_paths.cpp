// query_os_paths: the root area and the network boot program that clients
// of one architecture and OS release boot from, in a server's OS services.
#include <clocale>
#include <cstdlib>
#include <libintl.h>
#include <string>

#include "fw_interface.h"
#include "path_type.h"
#include "store_string.h"

static const char METHOD[] = "query_os_paths";

int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "");
    textdomain("VELT_INSTALL_METHODS");
    fw_init(argc, argv);

    const char *dirpath = fw_req_arg(METHOD, "dirpath");
    if (!path_is_directory(dirpath)) fw_badval_fail(METHOD, "dirpath", dirpath);
    const char *isa = store_lc_string(fw_req_arg(METHOD, "inst_set_arch"));
    const char *imp = store_lc_string(fw_req_arg(METHOD, "imp_arch"));
    const char *prod = store_string(fw_req_arg(METHOD, "os_prod"));
    const char *version = store_string(fw_req_arg(METHOD, "os_version"));

    // The layouts releases have used, newest first.
    std::string exec = std::string(dirpath) + "/export/exec/";
    std::string I = isa, M = imp, P = prod, V = version;
    std::string root;
    if (std::string p = exec + "kvm/" + I + "." + P + "_" + V; path_exists(p.c_str())) root = p;
    else if (p = exec + "kvm/" + I + "." + M + "." + P + "_" + V; path_is_directory(p.c_str())) root = p;
    else if (p = exec + "kvm/" + I + "." + M + "." + P + "." + V; path_is_directory(p.c_str())) root = p;
    else fw_reqarch_fail(METHOD, isa, imp, prod, version);

    std::string boot;
    for (const std::string &p : {exec + I + "." + P + "_" + V + "/platform/" + M + "/lib/fs/nfs/inetboot",
                                 exec + I + "." + P + "_" + V + "/lib/fs/nfs/inetboot",
                                 exec + I + "." + P + "." + V + "/lib/fs/nfs/inetboot"}) {
        boot = p;
        if (path_exists(p.c_str())) break;
        boot.clear();
    }
    if (boot.empty())
        fw_badfile_fail(METHOD, "boot program", (exec + I + "." + P + "." + V + "/lib/fs/nfs/inetboot").c_str());

    fw_stringarg_set("root_path", store_string(root.c_str()));
    fw_stringarg_set("boot_prog", store_string(boot.c_str()));
    std::exit(0);
}
