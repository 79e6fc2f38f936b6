// purge_client_root: removes a client's root tree, swap and dump files and
// boot files from this server. It removes what it can and goes on after a
// failure; the error set last tells of a failure.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "adm.h"
#include "adm_skel.h"
#include "hostcfg_client.h"
#include "hostcfg_command.h"

static const char METHOD[] = "purge_client_root";
enum { MSG_REMOVE = 37 };

static const adm_catalog *cat = &adm_system_catalog;
static const char *id;
static int successes, failures;

static void failed(const std::string &what, const std::string &reason) {
    adm_err_setf(0, MSG_REMOVE, adm_cat_text(cat, MSG_REMOVE), id, what.c_str(), reason.c_str());
    ++failures;
}

static const char *client_path(const char *name) {
    const char *v = adm_required_arg(cat, id, name);
    if (!client_path_ok(v)) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, v, name);
    return v;
}

static std::string parent_of(const std::string &p) {
    size_t slash = p.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : p.substr(0, slash);
}

// Removes the root tree P unless it is out of reach or inside an install
// image, which are left alone without a word.
static void remove_root(const std::string &p) {
    std::string what = "rm " + p;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) return failed(what, std::strerror(errno));
    if (::access(p.c_str(), R_OK | W_OK) != 0 || ::access(parent_of(p).c_str(), R_OK | W_OK) != 0 ||
        in_install_image(p.c_str()))
        return;
    std::string output;
    int r = run_command({"/usr/bin/rm", "-rf", p}, &output);
    if (r < 0) return failed(what, "");
    std::string first = first_line(output).substr(0, 1023);
    if (!output.empty()) return failed(what, first);
    // rm tells why it failed; a silent failure still is one.
    if (r != 0) return failed(what, "exit status " + std::to_string(r));
    ++successes;
}

static void remove_file(const char *path) {
    if (::unlink(path) == 0) {
        ++successes;
        return;
    }
    failed(std::string("unlink(\"") + path + "\")", std::strerror(errno));
}

int main() {
    adm_init();
    id = adm_method_id(METHOD);
    adm_err_cleanup(0, ADM_CLEAN);

    adm_required_arg(cat, id, "hostname");
    const char *ip_addr = adm_required_arg(cat, id, "ip_addr");
    if (!*ip_addr) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, "\"\"", "ip_addr");
    const char *rootpath = client_path("rootpath");
    const char *swappath = client_path("swappath");
    const char *dumppath = client_path("dumppath");
    const char *preserve_host_info;
    _get_input_arg("preserve_host_info", &preserve_host_info, id, "", 0);

    if (!client_path_none(rootpath)) remove_root(rootpath);
    if (!client_path_none(swappath)) remove_file(swappath);
    if (!client_path_none(dumppath)) remove_file(dumppath);
    if (!*preserve_host_info) {
        cleanup_rplboot_dir(id, ip_addr);
        cleanup_tftpboot_dir(id, ip_addr);
        ++successes;
    }
    // Every part is tried whatever failed before; a run in which any part
    // failed is a failure, with the error set last and the cleanliness
    // telling whether some parts were removed all the same.
    if (failures && successes) adm_err_cleanup(0, ADM_PARTIAL);
    std::exit(failures ? 1 : 0);
}
