// attach_modem_port: adds or changes a port's service, or enables or
// disables it.
#include <cstring>

#include "modem.h"
#include "serialports.h"

static const char METHOD[] = "attach_modem_port";

// The value of argument NAME: absent is code 1, empty or without a value
// code 2, a single tab no value (null).
static char *fetch(const char *name) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS) modem_fail(1, MSG_MISSING, METHOD, name);
    // Null is tested before the first character is read, and both cases end the method here, so
    // the strcmp below always has a string.
    if (!arg->valuep || !*arg->valuep) modem_fail(2, MSG_INVALID, METHOD, EMPTY_SHOWN, name);
    if (std::strcmp(arg->valuep, "\t") == 0) return nullptr;
    return arg->valuep;
}

// A field fetched as a lone tab is null, and null must not reach a %s in the messages.
static const char *shown(const char *v) { return v ? v : "(null)"; }

// Turns a negative result of modify_modem or enable_modem into an error code and message; -17, for
// example, becomes code 13 naming the ttylabel. The cases have no break and rely on modem_fail not
// returning. A number without a case of its own, such as -22, ends as code 23.
[[noreturn]] static void report(int r, const port_service_record &rec) {
    switch (r) {
        case -11:
            modem_fail(21,
                       "%1$s: Specified tty port '%2$s' is currently being used as the console and\n"
                       "can't be changed via the serial port manager.  Please consult the\n"
                       "documentation on how to modify console parameters (/etc/inittab).",
                       METHOD, shown(rec.port));
        case -12:
            modem_fail(4, "%1$s: Attempt to add service access controller entry failed", METHOD);
        case -13:
            modem_fail(3, "%1$s: Portmon exists, is disabled, and sacadm attempt to enable failed", METHOD);
        case -14:
            modem_fail(18, "%1$s: Portmon '%2$s' starting, this may take several minutes, then try again.",
                       METHOD, shown(rec.pmtag));
        case -15:
            modem_fail(10, "%1$s: The check to see if there was a portmon running failed", METHOD);
        case -16:
            modem_fail(
                8,
                "%1$s:\tCould not set value in the eeprom for carrier detect, add operation is a failure for "
                "port '%2$s'",
                METHOD, shown(rec.port));
        case -17:
            modem_fail(13, "%1$s: The entry '%2$s' is not present in the /etc/ttydefs file", METHOD,
                       shown(rec.ttylabel));
        case -18:
            // Only the number r reaches this function, so a fixed text fills the place of the
            // process's output.
            modem_fail(15, "%1$s: remote ttyadm process returned error:\n%2$s", METHOD, "unknown failure");
        case -19:
            // Shares code 17 with case -21; the command name in the message tells the two apart.
            modem_fail(17, "%1$s: Unable to execute a remote process '%2$s'", METHOD, "ttyadm");
        case -20:
            modem_fail(16, "%1$s: remote pmadm process returned error:\n%2$s", METHOD, "unknown failure");
        case -21:
            modem_fail(17, "%1$s: Unable to execute a remote process '%2$s'", METHOD, "pmadm");
        case -23:
            modem_fail(19, "%1$s: Unable to control communications with a spawned process", METHOD);
        case -24:
            modem_fail(20, "%1$s: Unable to spawn a remote process", METHOD);
        case -25:
            modem_fail(22, "%1$s: An invalid value was specified for one of the input fields.", METHOD);
        default:
            modem_fail(23, "%1$s: An error occured when trying to perform the operation.", METHOD);
    }
}

// The record's fields in the order their arguments are fetched: those of
// every call, then those of an add or change.
struct Field {
    const char *name;
    // A pointer to member lets one loop in main fill different fields of the record. Every field
    // listed in the tables must therefore be a char * of port_service_record.
    char *port_service_record::*field;
};
// These are needed whatever the flag says. Their order decides which argument is reported when
// several are missing, because fetch stops at the first bad one.
static const Field KEY_FIELDS[] = {
    {"port", &port_service_record::port},
    {"pmtag_key", &port_service_record::pmtag_key},
    {"svctag_key", &port_service_record::svctag_key},
    {"pmtag", &port_service_record::pmtag},
    {"svctag", &port_service_record::svctag},
};
// Fetched only for flag 'a', so enabling or disabling a port does not fail for want of them.
static const Field ADD_FIELDS[] = {
    {"identity", &port_service_record::identity}, {"portflags", &port_service_record::portflags},
    {"comment", &port_service_record::comment},   {"ttyflags", &port_service_record::ttyflags},
    {"modules", &port_service_record::modules},   {"prompt", &port_service_record::prompt},
    {"softcar", &port_service_record::softcar},   {"termtype", &port_service_record::termtype},
    {"service", &port_service_record::service},   {"device", &port_service_record::device},
    {"ttylabel", &port_service_record::ttylabel}, {"timeout", &port_service_record::timeout},
};

int main() {
    modem_start();
    // Starts with every field null, and for 'e' and 'd' the fields of ADD_FIELDS stay that way.
    // The other fields point at the argument values themselves; no copy is made here.
    port_service_record rec = {};
    for (const Field &f : KEY_FIELDS) rec.*f.field = fetch(f.name);
    const char *flag = fetch("flag");
    int r;
    // Only the first letter counts, so "add" acts like "a". A flag given as a lone tab arrives as
    // null, becomes '\0' and lands in the default case.
    switch (flag ? flag[0] : '\0') {
        case 'a':
            for (const Field &f : ADD_FIELDS) rec.*f.field = fetch(f.name);
            r = modify_modem(&rec);
            break;
        case 'e':
            r = enable_modem(&rec);
            break;
        case 'd':
            disable_modem(&rec);
            return 0;
        default:
            // fetch turned a lone tab into null, so the tab is put back to show the value that was
            // given.
            modem_fail(2, MSG_INVALID, METHOD, flag ? flag : "\t", "flag");
    }
    // Reached only after 'a' or 'e'; the other branches have already returned or ended the method.
    if (r != 0) report(r, rec);
    return 0;
}
