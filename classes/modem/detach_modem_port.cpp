// detach_modem_port: removes a port's service.
#include "modem.h"
#include "serialports.h"

static const char METHOD[] = "detach_modem_port";

// The value of argument NAME; its messages call it SHOWN.
static const char *fetch(const char *name, const char *shown) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS) modem_fail(1, MSG_MISSING, METHOD, shown);
    if (!arg->valuep || !*arg->valuep) modem_fail(2, MSG_INVALID, METHOD, EMPTY_SHOWN, shown);
    return arg->valuep;
}

int main() {
    modem_start();
    modem_close_std();
    const char *pmtag = fetch("pmtag_key", "port");
    const char *svctag = fetch("svctag_key", "svctag");
    if (detach_modem_port(pmtag, svctag) != 0)
        modem_fail(9, "%1$s: The attempt to delete the port monitor on port '%2$s' failed", METHOD, pmtag);
    return 0;
}
