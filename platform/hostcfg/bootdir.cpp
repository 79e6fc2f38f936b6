/*
 * Publishes and withdraws boot programs for single hosts, as symbolic links named after the host's
 * IPv4 address in hexadecimal. Both setup functions go through setup_area, differing in the
 * directory and the program name; it checks its input, creates the directory if needed and reports
 * failures through the adm error calls. Both cleanup functions go through cleanup_area, which
 * reports only by its result and errno. All of them take the name from hex_address, so cleanup
 * finds what setup made.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "adm.h"
#include "adm_skel.h"
#include "hostcfg_client.h"

namespace {

enum { MSG_FAILED = 3, MSG_INVALID = 10 };

// Returns -1 so that a caller can report and leave in one statement. N is both the error number
// and the key of the catalog text that ID, A and B are formatted into.
int fail(const char *id, int cleanup, int n, const std::string &a, const std::string &b) {
    adm_err_setf(0, n, adm_cat_text(&adm_system_catalog, n), id, a.c_str(), b.c_str());
    adm_err_cleanup(0, cleanup);
    return -1;
}

const char *shown(const char *v) { return *v ? v : "\"\""; }

// Makes AREA/<hex address> a link to the boot program PROGRAM of the
// install image.
int setup_area(const char *id, const char *area, const char *program, const char *addr, const char *karch,
               const char *hierarchy) {
    std::string hex = hex_address(addr ? addr : "");
    if (hex.empty()) return fail(id, ADM_CLEAN, MSG_INVALID, shown(addr ? addr : ""), "ip_addr");
    if (!hierarchy || hierarchy[0] != '/')
        return fail(id, ADM_CLEAN, MSG_INVALID, shown(hierarchy ? hierarchy : ""), "install_hierarchy");
    std::string boot = std::string(hierarchy) + "/boot/" + karch + "/" + program;
    struct stat st;
    if (::stat(boot.c_str(), &st) != 0)
        return fail(id, ADM_CLEAN, MSG_FAILED, "stat " + boot, std::strerror(errno));
    // stat succeeded here and left no errno to show, so EINVAL supplies the text.
    if (!S_ISREG(st.st_mode)) return fail(id, ADM_CLEAN, MSG_FAILED, "stat " + boot, std::strerror(EINVAL));
    int made = mkdir_path(area);
    if (made != 0 && made != -3)
        return fail(id, ADM_CLEAN, MSG_FAILED, std::string("mkdir ") + area, std::strerror(errno));
    std::string link = std::string(area) + "/" + hex;
    // The failure is partial only when this call created the area (made is 0), because that
    // directory stays behind; with -3 it existed before and nothing has changed.
    if (mklink(boot.c_str(), link.c_str()) != 0)
        return fail(id, made == 0 ? ADM_PARTIAL : ADM_CLEAN, MSG_FAILED, "symlink " + link,
                    std::strerror(errno));
    return 0;
}

int cleanup_area(const char *area, const char *addr) {
    std::string hex = hex_address(addr ? addr : "");
    if (hex.empty()) {
        errno = EINVAL;
        return -1;
    }
    DIR *d = ::opendir(area);
    // A missing area holds nothing to remove, so that is success.
    if (!d) return errno == ENOENT ? 0 : -1;
    int r = 0;
    while (struct dirent *e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != hex && name.compare(0, hex.size() + 1, hex + ".") != 0) continue;
        std::string path = std::string(area) + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        // One failed removal does not stop the loop, and a name already gone counts as removed.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) r = -1;
    }
    ::closedir(d);
    return r;
}

}  // namespace

std::string hex_address(const char *addr) {
    struct in_addr in;
    if (!addr || ::inet_pton(AF_INET, addr, &in) != 1) return "";
    // Host byte order puts the first octet in the top digits; eight digits and the terminator fill
    // buf.
    unsigned long a = ntohl(in.s_addr);
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08lX", a);
    return buf;
}

int setup_rplboot_dir(const char *method_id, const char *addr, const char *karch,
                      const char *install_hierarchy, const char *, const char *, const char *) {
    return setup_area(method_id, RPLBOOT_DIR, "rplboot", addr, karch, install_hierarchy);
}

int setup_tftpboot_dir(const char *method_id, const char *, const char *addr, const char *karch,
                       const char *install_hierarchy, const char *, const char *, const char *) {
    return setup_area(method_id, TFTPBOOT_DIR, "netboot", addr, karch, install_hierarchy);
}

int cleanup_rplboot_dir(const char *, const char *addr) { return cleanup_area(RPLBOOT_DIR, addr); }

int cleanup_tftpboot_dir(const char *, const char *addr) { return cleanup_area(TFTPBOOT_DIR, addr); }
