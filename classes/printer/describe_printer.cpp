// describe_printer: the whole configuration of one printer, in one row.
#include <cstdlib>
#include <cstring>
#include <string>

#include "adm_sysinfo.h"
#include "check_lp_daemons.h"

static const char METHOD[] = "describe_printer";
enum { MSG_QUERY = 7 };

// VALUE must not be null, since its length is taken here; optional fields are therefore tested
// before the call.
static void put(const char *name, const char *value) {
    adm_args_set(name, ADM_STRING, std::strlen(value), value);
}

int main() {
    printer_record r = {};
    adm_init();
    check_lp_daemons(METHOD);
    char host[257] = "";
    if (sysinfo(SI_HOSTNAME, host, sizeof host) < 0) host[0] = '\0';
    const adm_catalog *cat = &adm_printer_catalog;
    const char *name = adm_required_arg(cat, METHOD, "printer_name");
    r.name = const_cast<char *>(name);
    put("printer_name", name);
    const char *context = adm_required_arg(cat, METHOD, "context");
    r.context = const_cast<char *>(context);
    put("context", context);
    // The record goes in with only the name and context set, and the library fills in the rest.
    if (describe_printer(&r) != 0) adm_cat_fail(cat, ADM_CLEAN, MSG_QUERY, METHOD, "lpstat -L -D -l -p");

    // A port in the record marks the printer as attached to this host. This one test decides which
    // host name is reported, which optional values appear and which branch runs at the end.
    bool local = r.port != nullptr;
    if (local) put("port", r.port);
    put("printer_host", local ? host : (r.printer_host ? r.printer_host : ""));
    put("enable_printer", r.enabled ? "do_enable" : "disable");
    put("accept_requests", r.accepting ? "do_accept" : "reject");
    if (r.description) put("description", r.description);
    if (r.printer_type) put("printer_type", r.printer_type);
    if (r.file_contents) put("file_contents", r.file_contents);
    if (local && r.allow_users) put("allow_users", r.allow_users);
    if (local && r.banner) put("banner", "always");
    if (local && r.fault_notification) {
        const char *f = r.fault_notification;
        // A value other than these two words is reported as "none"; a null one sets nothing.
        put("fault_notification", printer_word(f, "mail")    ? "mail"
                                  : printer_word(f, "write") ? "write"
                                                             : "none");
    }
    if (r.protocol) put("bsd_server", printer_word(r.protocol, "bsd") ? "is_bsd_server" : "not_bsd_server");
    put("default_printer", r.is_default ? "default_printer" : "not_default_printer");

    if (local) {
        char **devices = nullptr;
        int count = do_list_devices(&devices);
        if (count > 0) {
            std::string ports;
            // Each device adds its name and a comma, and pop_back removes the last comma: a and b
            // give "a,b". The count test keeps pop_back away from an empty string.
            for (int i = 0; i < count; ++i) (ports += devices[i]) += ',';
            ports.pop_back();
            put("alternate_ports", ports.c_str());
        }
        do_free_devices(devices, count);
    } else {
        // These four are set above only for a local printer, so a remote one gets each of them
        // once, from here.
        for (const char *out : {"allow_users", "banner", "port", "fault_notification"})
            put(out, "not_applicable");
    }
    std::exit(0);
}
