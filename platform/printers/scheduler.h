// What the printer library's operations share: the connection to the
// scheduler, request helpers, and the checks and translations of record
// fields into queue attributes.
#pragma once

#include <cups/cups.h>
#include <string>

#include "printers.h"

namespace prt {

// The connection to the scheduler, opened on first use and kept for the
// rest of the process; null when the scheduler does not answer.
http_t *scheduler();

// A request of OP for the printer NAME (null: no printer URI), with the
// attributes every request carries.
ipp_t *new_request(ipp_op_t op, const char *name);

// Sends REQUEST to the scheduler and frees it. Returns the IPP status
// (IPP_STATUS_ERROR_SERVICE_UNAVAILABLE when there is no answer) and, when
// RESPONSE is given, the answer (null without one).
ipp_status_t send(ipp_t *request, const char *resource, ipp_t **response = nullptr);
inline bool ok(ipp_status_t s) { return s <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// The queue's attribute names for the record fields the print service
// itself has no attribute for.
extern const char ATTR_TYPE[];
extern const char ATTR_CONTENTS[];
extern const char ATTR_FAULT[];

// Checks of record fields before anything is sent.
bool valid_name(const char *name);
bool valid_type(const char *type);
bool valid_contents(const char *contents);
bool valid_host(const char *host);
// True for null, or a text of at most MAX bytes without line breaks or
// other control characters but tabs: the scheduler keeps texts in a
// line-based file, where a line break would start a directive of its own.
bool valid_text(const char *text, size_t max);
// The user names of ALLOW_USERS (separated by commas or blanks) joined by
// ","; false when it names no one or a name cannot be a user name.
bool split_users(const char *allow_users, std::string &joined);

// The device URI for PORT (a device path of this host or a URI); false
// when PORT is neither.
bool port_uri(const char *port, std::string &uri);
// The device URI of the queue NAME on HOST spoken to with PROTOCOL.
std::string remote_uri(const char *protocol, const char *host, const char *name);
// Fills port, or printer_host and protocol, of R from DEVICE_URI; LOCAL_HOST
// is the printer_host of a local printer.
void fill_device(printer_record &r, const char *device_uri, const char *local_host);
// "bsd" when HOST has no IPP print service answering, else "ipp".
const char *probe_protocol(const char *host, const char *name);

// This host's name (empty when it cannot be read).
const std::string &own_host();
char *keep(const char *text);  // a library-owned copy; null for null

}  // namespace prt
