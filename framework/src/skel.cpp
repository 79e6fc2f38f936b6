/*
 * Gives methods their message texts and the ways they report errors and stop. Texts are looked up
 * by number in a catalog and translated through gettext, whose domains are bound on the first
 * lookup. Notes return to the caller, while failures send their records and end the process, so
 * the argument helpers return only usable values.
 */
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <unistd.h>

#include "adm_catalogs.h"
#include "adm_skel.h"
#include "adm_sysinfo.h"

const adm_catalog adm_system_catalog = {"system_msgs", system_msgs, system_msgs_count};
const adm_catalog adm_base_system_catalog = {"base_system_msgs", base_system_msgs, base_system_msgs_count};
const adm_catalog adm_printer_catalog = {"printer_msgs", printer_msgs, printer_msgs_count};

namespace {

// Translations come from the build tree for programs run from it, else
// from the installed tree.
std::string locale_dir() {
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
    // The trailing slash keeps a sibling such as build2 from matching build; an unreadable link
    // leaves self empty and selects the installed tree.
    std::string build = ADM_BUILD_DIR "/";
    return self.compare(0, build.size(), build) == 0 ? ADM_BUILD_LOCALEDIR : ADM_INSTALL_LOCALEDIR;
}

void bind_catalogs() {
    adm_init();  // sets the message locale from the environment
    std::string dir = locale_dir();
    for (const adm_catalog *cat : {&adm_system_catalog, &adm_base_system_catalog, &adm_printer_catalog}) {
        ::bindtextdomain(cat->domain, dir.c_str());
        ::bind_textdomain_codeset(cat->domain, "UTF-8");
    }
}

}  // namespace

const char *adm_method_id(const char *method) {
    // The returned pointer is good only until the next call, which rewrites this string.
    static std::string id;
    char host[257];
    if (sysinfo(SI_HOSTNAME, host, sizeof host) > 0)
        id = std::string(host) + "." + method;
    else
        id = method;
    return id.c_str();
}

const char *adm_cat_text(const adm_catalog *cat, int n) {
    static bool bound = false;
    if (!bound) {
        bind_catalogs();
        bound = true;
    }
    // A number outside the table gives an empty text, so the error is still sent with its code.
    if (n < 0 || n >= cat->count) return "";
    return ::dgettext(cat->domain, cat->table[n]);
}

namespace {

void cat_vnote(const adm_catalog *cat, int cleanup, int n, va_list ap) {
    // The text serves as the printf format, so a translation must take the same arguments.
    adm_err_vsetf(n, adm_cat_text(cat, n), ap);
    if (cleanup) adm_err_cleanup(0, cleanup);
}

}  // namespace

void adm_cat_note(const adm_catalog *cat, int cleanup, int n, ...) {
    va_list ap;
    va_start(ap, n);
    cat_vnote(cat, cleanup, n, ap);
    va_end(ap);
}

void adm_vfail(int cleanup, int code, const char *format, va_list ap) {
    adm_err_vsetf(code, format, ap);
    if (cleanup) adm_err_cleanup(0, cleanup);
    // exit() runs the handler that sends the end record; the caller takes status 1 as a reported
    // error, but anything higher as a broken run.
    std::exit(1);
}

void adm_cat_fail(const adm_catalog *cat, int cleanup, int n, ...) {
    va_list ap;
    va_start(ap, n);
    adm_vfail(cleanup, n, adm_cat_text(cat, n), ap);
}

const char *adm_required_arg(const adm_catalog *cat, const char *who, const char *name) {
    adm_arg *arg;
    // An empty value passes; only an absent one fails.
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, who, name);
    return arg->valuep;
}

// Returns a bit mask: 1 for now, 2 for boot, so "nowandboot" is 3.
int adm_takeeffect(const adm_catalog *cat, const char *who) {
    const char *v = adm_required_arg(cat, who, "takeeffect");
    if (std::strcmp(v, "nowonly") == 0) return 1;
    if (std::strcmp(v, "bootonly") == 0) return 2;
    if (std::strcmp(v, "nowandboot") == 0) return 3;
    adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, who, v, "takeeffect");
}

// Mask 3 gives ADM_PARTIAL, since the now part is included; mask 2 gives ADM_CLEAN.
int adm_boot_failure_cleanup(int mask) { return (mask & 1) ? ADM_PARTIAL : ADM_CLEAN; }
