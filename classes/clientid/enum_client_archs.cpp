// enum_client_archs: the OS services a kind of client can be given, one row
// per service, with its platforms, locales and metaclusters.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>

#include "adm_install.h"
#include "fw_interface.h"

static const char METHOD[] = "enum_client_archs";

// Fails with the list's install error, or an unknown one when it set none.
[[noreturn]] static void list_failed(install_error *err) {
    // fw_fail ends the process, so the steps below run only when the list call left an error
    // behind.
    if (!err) fw_fail(26, 0, gettext("Method %s: failed due to unknown error return, %d"), METHOD, -1);
    set_swmgmt_errors(METHOD, err);
    adm_err_cleanup(0, ADM_CLEAN);
    std::exit(1);
}

// Any failed set ends the process with error 28, so callers need not check a result.
static void set_output(const std::string &name, const char *value) {
    if (int r = fw_stringarg_set(name.c_str(), value))
        fw_fail(28, 0, gettext("Method %s: Internal framework error setting parameter %s: %d"), METHOD,
                name.c_str(), r);
}

// Locales and metaclusters hang off the whole list, not off a service, so this match on product,
// version and instruction set picks out those of one service. imp_arch takes no part: services
// that differ only there get the same items.
static bool same_service(const install_item *i, const os_service *s) {
    return std::strcmp(i->os_prod, s->os_prod) == 0 && std::strcmp(i->os_version, s->os_version) == 0 &&
           std::strcmp(i->inst_set_arch, s->inst_set_arch) == 0;
}

int main() {
    std::setlocale(LC_ALL, "");
    textdomain("VELT_INSTALL_METHODS");
    if (int r = adm_init()) fw_fail(22, 0, gettext("Method %s: Internal framework error: %d"), METHOD, r);

    adm_arg *arg;
    if (adm_args_geti("clientflag", ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep)
        fw_reqpar_fail(METHOD, "clientflag");
    const char *flag = arg->valuep;
    // DISKLESS and COC clients are served from what is installed on this host, INSTALL clients
    // from the media at dirpath. Any other flag is reported as a missing parameter.
    bool installed = std::strcmp(flag, "DISKLESS") == 0 || std::strcmp(flag, "COC") == 0;
    if (!installed && std::strcmp(flag, "INSTALL") != 0) fw_reqpar_fail(METHOD, "clientflag");
    // Stays null for installed services, where no call below reads it.
    const char *media = nullptr;
    if (!installed) {
        if (adm_args_geti("dirpath", ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep)
            fw_reqpar_fail(METHOD, "dirpath");
        media = arg->valuep;
    }

    install_error *err = nullptr;
    service_list *list = installed ? list_installed_services(&err) : list_available_services(media, &err);
    if (!list) list_failed(err);
    // An empty list is an error of its own (16), apart from a null list, which goes through
    // list_failed.
    if (list->count < 1) fw_fail(16, 0, gettext("Method %s: No services found"), METHOD);
    const os_service *first = list->first;
    if (!first || !first->os_prod || !first->os_version || !first->inst_set_arch || !first->imp_arch)
        list_failed(install_error_new(INSTALL_INCOMPLETE, nullptr));

    int n = 0;
    // Stops at the null link or after count services, whichever comes first.
    for (const os_service *s = list->first; s && n < list->count; s = s->next, ++n) {
        set_output("inst_set_arch", s->inst_set_arch);
        set_output("imp_arch", s->imp_arch);
        set_output("os_prod", s->os_prod);
        set_output("os_version", s->os_version);

        // Platforms are fetched anew for each service and freed once set, unlike the locales and
        // metaclusters, which belong to the list and go with it at the end.
        platform_list *platforms =
            installed ? list_installed_svc_platforms(s, &err) : list_avail_svc_platforms(media, s, &err);
        if (!platforms) list_failed(err);
        int k = 0;
        for (const platform_entry *p = platforms->first; p; p = p->next)
            set_output("os_serv_supported_platforms" + std::to_string(++k), p->name);
        free_platform_list(platforms);

        // The counter moves only on a match, so the numbers have no gaps: if the first and third
        // locales belong to this service, they become locales1 and locales2.
        k = 0;
        for (const install_item *i = list->locales; i; i = i->next)
            if (same_service(i, s)) set_output("locales" + std::to_string(++k), i->name);
        k = 0;
        for (const install_item *i = list->metaclusters; i; i = i->next)
            if (same_service(i, s))
                set_output("metaclusters" + std::to_string(++k),
                           (std::string(i->name) + " " + i->second).c_str());

        // Closes the row only after all outputs of this service are set, so the next pass can use
        // the same names again.
        if (int r = fw_endrow())
            fw_fail(22, 0, gettext("Method %s: Internal framework error: %d"), "set row mark", r);
    }
    free_service_list(list);
    std::exit(0);
}
