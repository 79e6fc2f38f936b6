// enum_modem_ports: lists the serial ports with their services.
#include <cstring>

#include "modem.h"
#include "serialports.h"

static const char METHOD[] = "enum_modem_ports";

int main() {
    modem_start();
    modem_close_std();
    port_list_entry *ports;
    // The count doubles as the status: a negative one ends the method with error 6, and zero gives
    // no rows.
    int n = enum_modem_ports(&ports, 0);
    if (n < 0) modem_fail(6, "%1$s: The attempt to list the ttymon facilities failed pmadm -l", METHOD);
    for (int i = 0; i < n; ++i) {
        // A port with an empty pmadm text still gets a row, with a fixed token in its place.
        const char *line = ports[i].pmadm[0] ? ports[i].pmadm : "PORT_NO_SERVICE_TOKEN";
        adm_args_set("port", ADM_STRING, std::strlen(ports[i].port), ports[i].port);
        adm_args_set("pmadm", ADM_STRING, std::strlen(line), line);
        adm_args_markr();
    }
    return 0;
}
