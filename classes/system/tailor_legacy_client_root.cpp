// tailor_legacy_client_root: prepares the root, on this server, of a
// diskless client that boots an older release: its fstab, hosts,
// defaultdomain, console terminal type, time zone and device nodes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "adm.h"
#include "adm_skel.h"
#include "hostcfg.h"
#include "hostcfg_client.h"

static const char METHOD[] = "tailor_legacy_client_root";
enum { MSG_ENTRY = 38, MSG_MKDIR = 40, MSG_FILE = 44, MSG_DEVICES = 71 };
static const char DEVICE_GROUPS[] = "std pty0 pty1 pty2 win0 win1 win2";

static const adm_catalog *cat = &adm_system_catalog;
static int clean = ADM_CLEAN;

static const char *required(const char *name) { return adm_required_arg(cat, METHOD, name); }

static const char *not_empty(const char *name) {
    const char *v = required(name);
    if (!*v) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, "\"\"", name);
    return v;
}

static void add_entry(const std::string &fstab, const std::string &dev, const char *dir, const char *opts) {
    if (mntadd4x(fstab.c_str(), dev.c_str(), dir, "nfs", opts, "0", "0") != 0)
        adm_cat_fail(cat, clean, MSG_ENTRY, METHOD, dev.c_str(), fstab.c_str());
}

// Replaces the first "vexa" of every line of the client's ttytab by TERM.
// The new text is written to a private temporary file beside the table and
// renamed over it, so the table is never half written.
static void set_console_term(const std::string &ttytab, const char *term) {
    FILE *f = std::fopen(ttytab.c_str(), "re");
    if (!f) return;
    std::string text;
    bool changed = false;
    char *line = nullptr;
    size_t cap = 0;
    for (ssize_t n; (n = ::getline(&line, &cap, f)) >= 0;) {
        std::string l(line, static_cast<size_t>(n));
        size_t at = l.find("vexa");
        if (at != std::string::npos) {
            l.replace(at, 4, term);
            changed = true;
        }
        text += l;
    }
    bool ok = !std::ferror(f);
    std::free(line);
    std::fclose(f);
    if (ok && changed) replace_db(ttytab.c_str(), text.c_str());
}

int main() {
    adm_init();
    adm_err_cleanup(0, ADM_CLEAN);

    const char *hostname = not_empty("hostname");
    const char *ip_addr = not_empty("ip_addr");
    const char *run_hostname = not_empty("run_hostname");
    const char *term = not_empty("term");
    // The terminal type is one word of the ttytab line.
    if (std::strpbrk(term, " \t\n\r\"")) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, term, "term");
    const char *timezone = not_empty("timezone");
    // The zone names a file below the zone directory, never one elsewhere.
    std::string tzp = std::string("/") + timezone + "/";
    if (timezone[0] == '/' || tzp.find("/../") != std::string::npos)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, timezone, "timezone");
    adm_arg *arg;
    const char *run_ip_addr =
        adm_args_geti("run_ip_addr", ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep ? arg->valuep : "";
    const char *nameservice = required("nameservice");
    int bits = std::strcmp(nameservice, "ufs") == 0        ? 1
               : std::strcmp(nameservice, "nis") == 0      ? 2
               : std::strcmp(nameservice, "nis_plus") == 0 ? 4
               : std::strcmp(nameservice, "all") == 0      ? 7
                                                           : 0;
    if (!bits) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, nameservice, "nameservice");
    const char *domain = (bits & 6) ? required("domain") : "";
    // The domain is the one line of the client's defaultdomain.
    if (*domain && !acceptable_name(domain))
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, domain, "domain");
    // With an empty root every path below would name the server's own files.
    const char *rootpath = not_empty("rootpath");
    required("swappath");
    const char *execpath = required("execpath");
    const char *kvmpath = required("kvmpath");
    const char *sharepath = required("sharepath");

    std::string root = rootpath;
    std::string server = std::string(run_hostname) + ":";
    std::string fstab = root + "/etc/fstab";

    ::unlink(fstab.c_str());
    add_entry(fstab, server + root, "/", "rw");
    clean = ADM_PARTIAL;
    adm_err_cleanup(0, clean);

    std::string usr = root + "/usr";
    int made = mkdir_path(usr.c_str());
    if (made != 0 && made != -3) adm_cat_fail(cat, clean, MSG_MKDIR, METHOD, usr.c_str());
    add_entry(fstab, server + execpath, "/usr", "ro");
    add_entry(fstab, server + kvmpath, "/usr/kvm", "ro");
    add_entry(fstab, server + sharepath, "/usr/share", "ro");

    std::string hosts = root + "/etc/hosts";
    if (set_hosts(hosts.c_str(), ip_addr, hostname) != 0)
        adm_cat_fail(cat, clean, MSG_ENTRY, METHOD, hostname, hosts.c_str());
    if (set_hosts(hosts.c_str(), run_ip_addr, run_hostname) != 0)
        adm_cat_fail(cat, clean, MSG_ENTRY, METHOD, run_hostname, hosts.c_str());

    std::string defaultdomain = root + "/etc/defaultdomain";
    FILE *f = std::fopen(defaultdomain.c_str(), "ae");
    if (!f) adm_cat_fail(cat, clean, MSG_FILE, METHOD, defaultdomain.c_str());
    std::fprintf(f, "%s\n", *domain ? domain : "noname");
    if (std::fclose(f) != 0) adm_cat_fail(cat, clean, MSG_FILE, METHOD, defaultdomain.c_str());

    if (*domain) {
        ::unlink((root + "/var/yp/Makefile").c_str());
        ::unlink((root + "/var/yp/updaters").c_str());
    } else {
        ::rename((root + "/var/yp").c_str(), (root + "/var/yp-").c_str());
    }

    set_console_term(root + "/etc/ttytab", term);

    // The zone directory is the server's, shared by all such clients.
    std::string zoneinfo = std::string(sharepath) + "/lib/zoneinfo";
    // Zone files are often links to others; "localtime" names the zone data.
    ::linkat(AT_FDCWD, (zoneinfo + "/" + timezone).c_str(), AT_FDCWD, (zoneinfo + "/localtime").c_str(),
             AT_SYMLINK_FOLLOW);

    std::string dev = root + "/dev";
    if (makedevs(dev.c_str(), DEVICE_GROUPS) != 0)
        adm_cat_fail(cat, clean, MSG_DEVICES, METHOD, DEVICE_GROUPS, dev.c_str());

    adm_err_cleanup(0, ADM_CLEAN);
    std::exit(0);
}
