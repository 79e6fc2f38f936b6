/*
 * Gathers printer arguments into a record and turns the negative results of the printer library
 * into catalog errors. The methods fill the record through the argument helpers, pass it to the
 * library and hand a nonzero result to fail_printer_result, which picks the message through
 * printer_failure_for and ends the process. Record fields point at argument values or string
 * literals, so the helpers neither copy nor free them.
 */
#include "check_lp_daemons.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "adm_sysinfo.h"

enum { MSG_NO_SCHEDULER = 30, MSG_STEP = 8, MSG_REMOTE = 11, MSG_EXISTS = 12 };

int check_lp_daemons(const char *method) {
    // Either the print client software or the scheduler's lock file is enough; the file is looked
    // for only when the first test fails.
    if (print_client_sw_installed_p()) return 0;
    if (::access("/usr/spool/lp/SCHEDLOCK", F_OK) == 0) return 0;
    adm_cat_fail(&adm_printer_catalog, 0, MSG_NO_SCHEDULER, method, "lpsched");
}

char *printer_arg(const char *name) {
    adm_arg *arg;
    return adm_args_geti(name, ADM_STRING, &arg) == ADM_SUCCESS ? arg->valuep : nullptr;
}

char *printer_required(const char *method, const char *name) {
    return const_cast<char *>(adm_required_arg(&adm_printer_catalog, method, name));
}

int printer_word(const char *value, const char *word) { return value && std::strcmp(value, word) == 0; }

void printer_flags(printer_record *r) {
    r->is_default = printer_word(printer_arg("default_printer"), "default_printer");
    // An absent banner argument gives 1, while an absent default_printer gives 0, because
    // printer_word is 0 for null.
    r->banner = !printer_word(printer_arg("banner"), "not_required");
    const char *fault = printer_arg("fault_notification");
    r->fault_notification = const_cast<char *>(fault ? fault : "write");
}

printer_failure printer_failure_for(printer_op op, int result) {
    bool own_message = false;  // results -32 to -37 with the message of the same number
    switch (op) {
        case PRINTER_ADD_LOCAL:
            own_message = result <= -32 && result >= -37;
            break;
        case PRINTER_ADD_REMOTE:
            // Remote additions never reach the step table below: -33 gives message 33, -11 gives
            // message 12 and a result such as -26 gives message 11.
            if (result <= -32 && result >= -37) return {-result, nullptr};
            return {result == -11 ? MSG_EXISTS : MSG_REMOTE, nullptr};
        case PRINTER_CHANGE:
            own_message = result == -37 || result == -35 || result == -34;
            break;
        case PRINTER_DROP:
            break;
    }
    if (own_message) return {-result, nullptr};
    switch (result) {
        case -26:
            return {MSG_STEP, "lpadmin"};
        case -25:
            return {MSG_STEP, op == PRINTER_DROP ? "unknown" : "lpsystem"};
        case -24:
            return {MSG_STEP, "disable"};
        case -23:
            return {MSG_STEP, "reject"};
        case -22:
        case -21:
            return {MSG_STEP, op == PRINTER_ADD_LOCAL ? "reject" : "unknown"};
        case -11:
            if (op == PRINTER_ADD_LOCAL) return {MSG_EXISTS, nullptr};
            break;
    }
    return {MSG_STEP, "unknown"};
}

void fail_printer_result(const char *method, printer_op op, int result, const char *name) {
    printer_failure f = printer_failure_for(op, result);
    int cleanup = printers_partly_changed() ? ADM_PARTIAL : ADM_CLEAN;
    const adm_catalog *cat = &adm_printer_catalog;
    // A step is set only with message 8, and this call does not return, so the code below serves
    // the messages that take the printer and host names.
    if (f.step) adm_cat_fail(cat, cleanup, f.code, method, f.step);
    char host[257] = "";
    // The host name is only message text, so a failed query leaves it empty and the printer error
    // is still recorded.
    if (sysinfo(SI_HOSTNAME, host, sizeof host) < 0) host[0] = '\0';
    adm_cat_fail(cat, cleanup, f.code, method, name, host);
}

void printer_change_args(const char *method, printer_record *r) {
    r->name = printer_required(method, "printer_name");
    r->printer_host = printer_required(method, "printer_host");
    r->port = printer_arg("port");
    r->printer_type = printer_arg("printer_type");
    r->file_contents = printer_arg("file_contents");
    r->description = printer_arg("description");
    printer_flags(r);
    r->allow_users = printer_arg("allow_users");
    r->enabled = !printer_word(printer_arg("enable_printer"), "disable");
    r->accepting = !printer_word(printer_arg("accept_requests"), "reject");
    r->context = printer_arg("context");
    r->original_host = printer_arg("original_host");
}
