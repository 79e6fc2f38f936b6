// install_switch_template: installs the name-service switch file from the
// template of a name service.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adm_skel.h"
#include "hostcfg_switch.h"

// Maps the requested name service to a template path, passes that path to the shared switch-file
// routine, and turns the routine's result code into a catalog message with the errno number and
// text.
static const char METHOD[] = "install_switch_template";
enum { MSG_BAD_SERVICE = 7 };

static const struct {
    const char *nameservice, *template_path;
} TEMPLATES[] = {
    {"nis_plus", "/etc/nsswitch.nisplus"},
    {"nis", "/etc/nsswitch.nis"},
    {"ufs", "/etc/nsswitch.files"},
};

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    const char *ns = adm_required_arg(cat, METHOD, "nameservice");
    const char *tmpl = nullptr;
    // The match is exact and case-sensitive: "NIS" leaves tmpl null and ends in error 7.
    for (const auto &t : TEMPLATES)
        if (std::strcmp(ns, t.nameservice) == 0) tmpl = t.template_path;
    if (!tmpl) adm_cat_fail(cat, ADM_CLEAN, MSG_BAD_SERVICE, METHOD, ns);

    int r = install_switch_template(tmpl);
    if (r == 0) std::exit(0);
    // Saved at once, since later library calls may overwrite errno.
    int e = errno;
    const char *text = std::strerror(e);
    static const struct {
        int result, msg;
        // Null stands for the chosen template: result -4 gives message 82 naming tmpl.
        const char *file;
    } FAILURES[] = {
        {-1, 78, SWITCH_FILE}, {-2, 79, "tempfile"},  {-3, 81, SWITCH_FILE},
        {-4, 82, nullptr},     {-5, 80, "workfile"},  {-6, 83, "workfile"},
        {-7, 84, "workfile"},  {-8, 85, SWITCH_FILE}, {-9, 86, "tempfile"},
    };
    for (const auto &f : FAILURES)
        if (f.result == r) adm_cat_fail(cat, ADM_CLEAN, f.msg, METHOD, f.file ? f.file : tmpl, e, text);
    // Reached for nonzero results outside the table, such as -10; this message names both files.
    adm_cat_fail(cat, ADM_CLEAN, 87, METHOD, SWITCH_FILE, "tempfile", e, text);
}
