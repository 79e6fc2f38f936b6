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

// Builds candidate paths from the arguments and reports the first root and the first boot program
// found. Both must be found before any output is set.
int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "");
    textdomain("VELT_INSTALL_METHODS");
    fw_init(argc, argv);

    const char *dirpath = fw_req_arg(METHOD, "dirpath");
    if (!path_is_directory(dirpath)) fw_badval_fail(METHOD, "dirpath", dirpath);
    // Both architectures are lower-cased because they become parts of directory names; product and
    // version keep the case they were given in.
    const char *isa = store_lc_string(fw_req_arg(METHOD, "inst_set_arch"));
    const char *imp = store_lc_string(fw_req_arg(METHOD, "imp_arch"));
    const char *prod = store_string(fw_req_arg(METHOD, "os_prod"));
    const char *version = store_string(fw_req_arg(METHOD, "os_version"));

    // The layouts releases have used, newest first.
    std::string exec = dirpath;
    while (!exec.empty() && exec.back() == '/') exec.pop_back();
    exec += "/export/exec/";
    std::string I = isa, M = imp, P = prod, V = version;
    // The root without an implementation architecture is tried first: i386, OS and 1.0 give
    // "kvm/i386.OS_1.0".
    const std::string kvm_any = exec + "kvm/" + I + "." + P + "_" + V;
    const std::string roots[] = {exec + "kvm/" + I + "." + M + "." + P + "_" + V,
                                 exec + "kvm/" + I + "." + M + "." + P + "." + V};
    const char *root = nullptr;
    if (path_exists(kvm_any.c_str())) root = store_string(kvm_any.c_str());
    // The test on root keeps the first hit, so the order of the array is the order of preference.
    for (const std::string &p : roots)
        if (!root && path_is_directory(p.c_str())) root = store_string(p.c_str());
    if (!root) fw_reqarch_fail(METHOD, isa, imp, prod, version);

    // Runs from a boot program specific to the implementation architecture to one shared by the
    // release, then to the form with a dot before the version.
    const std::string boots[] = {exec + I + "." + P + "_" + V + "/platform/" + M + "/lib/fs/nfs/inetboot",
                                 exec + I + "." + P + "_" + V + "/lib/fs/nfs/inetboot",
                                 exec + I + "." + P + "." + V + "/lib/fs/nfs/inetboot"};
    const char *boot = nullptr;
    for (const std::string &p : boots)
        if (!boot && path_exists(p.c_str())) boot = store_string(p.c_str());
    // Three places were tried; the message names the last.
    if (!boot) fw_badfile_fail(METHOD, "boot program", boots[2].c_str());

    fw_stringarg_set("root_path", root);
    fw_stringarg_set("boot_prog", boot);
    std::exit(0);
}
