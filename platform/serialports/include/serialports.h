// The serial-port library: the host's serial ports and the port services
// that port monitors offer on them.
//
// The port monitors' tables are kept here, in their text formats:
//   /etc/saf/_sactab          one port monitor a line:
//                             tag:type:flags:restarts:command#comment
//   /etc/saf/<pmtag>/_pmtab   one port service a line:
//                             svctag:flags:identity:reserved:reserved:reserved:
//                             device:ttyflags:count:service:timeout:ttylabel:
//                             modules:prompt:disable prompt:termtype:softcar:#comment
// A ":", "#" or "\" inside a field is written with a "\" before it; the
// comment runs to the end of the line as it is. Lines that are blank or
// start with "#" are kept as they are when a table is rewritten, and every
// change replaces the whole file.
//
// The ports are the character devices under /dev/term/ (named by their
// entry there), or, on a host without that directory, /dev/ttyS* and
// /dev/ttyUSB* (named by their entry under /dev/).
#pragma once

#include <cstddef>

// A port service as the modem methods hand it over. Every field is a
// NUL-terminated string or null for "no value". Of a service that is
// changed, the fields the modem methods never fill (type, reserved, count,
// disable prompt) keep their values where they are null.
struct port_service_record {
    char *pmtag_key;   // 1: port monitor of the service to change (null: none yet)
    char *svctag_key;  // 2: service tag of the service to change (null: none yet)
    char *pmtag;       // 3: port monitor to hold the service
    char *pmtype;      // 4: its type, for a monitor that is created (null: ttymon)
    char *svctag;      // 5: service tag
    char *portflags;   // 6: service flags: "u" utmp entry, "x" disabled
    char *identity;    // 7: user the service runs as (null: root)
    char *reserved1;   // 8-10: the three reserved fields (new service, null: "reserved")
    char *reserved2;
    char *reserved3;
    char *device;    // 11: device path (null: the port's device)
    char *ttyflags;  // 12: "b" bidirectional, "c" connect on carrier, "h" no hang-up, "I" initialize only
    char *count;     // 13: newlines to wait for before the prompt
    char *service;   // 14: program run on the port
    char *timeout;   // 15: seconds before an idle line is closed (null: never)
    char *ttylabel;  // 16: the /etc/ttydefs entry
    char *modules;   // 17: streams modules, comma-separated
    char *prompt;    // 18: login prompt
    char *dprompt;   // 19: message shown while the service is disabled
    char *termtype;  // 20: terminal type
    char *softcar;   // 21: software carrier, "y" or "n" (null: "n")
    char *comment;   // 22: comment
    char *port;      // 23: port name, as listed
};

// One port as listed: its name and its service's listing line, empty when
// the port has no service.
constexpr size_t SP_PORT_SIZE = 1025;
constexpr size_t SP_LINE_SIZE = 1024;
struct port_list_entry {
    char port[SP_PORT_SIZE];
    char pmadm[SP_LINE_SIZE];
};
static_assert(sizeof(port_list_entry) == 2049);

// Results. The library never returns -16, -18, -19, -21, -23 or -24: it
// runs no commands and sets no carrier detect in firmware; those numbers
// stay reserved for what the modem methods report of them.
enum {
    SP_OK = 0,
    SP_NOSERVICE = -1,  // no service matches the keys or the port
    SP_CONSOLE = -11,   // the port is the system console
    SP_SACTAB = -12,    // the port monitor could not be added to _sactab
    SP_PMENABLE = -13,  // the port monitor is disabled and could not be enabled
    SP_PMCHECK = -15,   // the port monitor table could not be read
    SP_TTYLABEL = -17,  // the tty label is not in /etc/ttydefs
    SP_PMTAB = -20,     // the service table could not be read or rewritten
    SP_INVALID = -25,   // a field holds a value the tables cannot take
};

inline constexpr char SAF_DIR[] = "/etc/saf";
inline constexpr char SACTAB_PATH[] = "/etc/saf/_sactab";
inline constexpr char TTYDEFS_PATH[] = "/etc/ttydefs";
inline constexpr char TTYMON_CMD[] = "/usr/lib/saf/ttymon";

// Writes REC as the service of its port: the service named by the keys
// when it is on this port, else the port's present service, else a new
// one. A port monitor that does not exist yet is created (type ttymon),
// one that is disabled is enabled.
int modify_modem(const port_service_record *rec);

// Enables or disables the service named by pmtag and svctag (or, where
// that names none, by the keys, or else the port's service).
int enable_modem(const port_service_record *rec);
int disable_modem(const port_service_record *rec);

// Removes the service SVCTAG of port monitor PMTAG. The monitor stays.
int detach_modem_port(const char *pmtag, const char *svctag);

// Lists every port in name order with its service into a new array of
// entries, contiguous, that the caller releases with free_modem_ports.
// FLAGS must be 0. Result: the number of entries, or negative (SP_PMCHECK,
// SP_PMTAB, or -1 with errno set) on failure.
int enum_modem_ports(port_list_entry **entries, int flags);
void free_modem_ports(port_list_entry *entries, int count);
