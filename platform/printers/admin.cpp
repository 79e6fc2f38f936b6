// The operations that add, change and remove queues. Every field is checked
// before the first request, so that a refused value leaves the host as it
// was; a queue being added is created stopped and rejecting, and is removed
// again when a later step fails.
#include <cstdlib>
#include <cstring>
#include <string>

#include "scheduler.h"

using namespace prt;

namespace {

bool partly = false;  // the last failure left changes behind

// The settings of a queue that an operation sends, checked.
struct settings {
    std::string device_uri;  // empty: unchanged
    const char *info = nullptr;
    bool sheets = false;  // send job-sheets-default
    bool banner = false;
    const char *type = nullptr;
    const char *contents = nullptr;
    const char *fault = nullptr;
    bool users = false;     // send the allowed users
    std::string user_list;  // empty: everyone
};

// Starts an operation on R: checks its name, type and contents, and for a
// REMOTE printer its server. 0 or a failure result.
int prepare(const printer_record &r, settings &s, bool remote) {
    partly = false;
    if (!valid_name(r.name)) return PRT_BAD_NAME;
    if (r.printer_type && !valid_type(r.printer_type)) return PRT_BAD_TYPE;
    if (r.file_contents && !valid_contents(r.file_contents)) return PRT_BAD_CONTENTS;
    if (remote && (!r.printer_host || !valid_host(r.printer_host))) return PRT_SERVER;
    if (!valid_text(r.description, 1023) || !valid_text(r.fault_notification, 255)) return PRT_ADMIN;
    s.type = r.printer_type;
    s.contents = r.file_contents;
    return 0;
}

ipp_status_t modify(const char *name, const settings &s, bool create_stopped) {
    ipp_t *req = new_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name);
    if (!s.device_uri.empty())
        ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, s.device_uri.c_str());
    if (create_stopped) {
        ippAddInteger(req, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_STOPPED);
        ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 0);
    }
    if (s.info) ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, s.info);
    if (s.sheets) {
        const char *sheets[] = {s.banner ? "standard" : "none", "none"};
        ippAddStrings(req, IPP_TAG_PRINTER, IPP_TAG_NAME, "job-sheets-default", 2, nullptr, sheets);
    }
    if (s.type) ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_NAME, ATTR_TYPE, nullptr, s.type);
    if (s.contents) ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_NAME, ATTR_CONTENTS, nullptr, s.contents);
    if (s.fault) ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_NAME, ATTR_FAULT, nullptr, s.fault);
    if (s.users) {
        if (s.user_list.empty()) {
            ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_NAME, "requesting-user-name-allowed", nullptr, "all");
        } else {
            ipp_attribute_t *a = nullptr;
            for (size_t start = 0; start <= s.user_list.size();) {
                size_t end = s.user_list.find(',', start);
                if (end == std::string::npos) end = s.user_list.size();
                std::string user = s.user_list.substr(start, end - start);
                if (!a)
                    a = ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_NAME, "requesting-user-name-allowed",
                                     nullptr, user.c_str());
                else
                    ippSetString(req, &a, ippGetCount(a), user.c_str());
                start = end + 1;
            }
        }
    }
    return send(req, "/admin/");
}

// The scheduler refuses a device URI it cannot use with one of these.
int device_failure(ipp_status_t s) {
    return s == IPP_STATUS_ERROR_NOT_POSSIBLE || s == IPP_STATUS_ERROR_BAD_REQUEST ||
                   s == IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES
               ? PRT_BAD_PORT
               : PRT_ADMIN;
}

ipp_status_t simple(ipp_op_t op, const char *name) { return send(new_request(op, name), "/admin/"); }

// IPP_STATUS_OK with the device URI of printer NAME, or why there is none.
ipp_status_t lookup(const char *name, std::string &device_uri) {
    ipp_t *req = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "device-uri");
    ipp_t *resp;
    ipp_status_t s = send(req, "/", &resp);
    const char *uri = ippGetString(ippFindAttribute(resp, "device-uri", IPP_TAG_URI), 0, nullptr);
    device_uri = uri ? uri : "";
    ippDelete(resp);
    return s;
}

// The queue's state and acceptance, each in a request of its own. They are
// set as queue attributes: the requests to enable or accept are refused to
// a user the queue's allowed users leave out, even to the administrator.
ipp_status_t set_flag(const char *name, const char *attr, int value) {
    ipp_t *req = new_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name);
    if (std::strcmp(attr, "printer-state") == 0)
        ippAddInteger(req, IPP_TAG_PRINTER, IPP_TAG_ENUM, attr, value ? IPP_PSTATE_IDLE : IPP_PSTATE_STOPPED);
    else
        ippAddBoolean(req, IPP_TAG_PRINTER, attr, static_cast<char>(value));
    return send(req, "/admin/");
}

// The steps after the queue's settings: state, acceptance, default. 0 or
// a failure result.
int finish_steps(const char *name, int enabled, int accepting, int is_default, bool &changed) {
    if (!ok(set_flag(name, "printer-state", enabled))) return PRT_ENABLE;
    changed = true;
    if (!ok(set_flag(name, "printer-is-accepting-jobs", accepting))) return PRT_ACCEPT;
    if (is_default && !ok(simple(IPP_OP_CUPS_SET_DEFAULT, name))) return PRT_NO_DEFAULT;
    return 0;
}

// Creates the queue NAME stopped and rejecting with S, then applies the
// rest; on a failure after the creation the queue is removed again.
int add_queue(const char *name, settings &s, int enabled, int accepting, int is_default) {
    if (!scheduler()) return PRT_ADMIN;
    std::string current;
    ipp_status_t found = lookup(name, current);
    if (ok(found)) return PRT_EXISTS;
    if (found != IPP_STATUS_ERROR_NOT_FOUND) return PRT_ADMIN;

    settings create;
    create.device_uri = s.device_uri;
    ipp_status_t st = modify(name, create, true);
    if (!ok(st)) return device_failure(st);
    s.device_uri.clear();
    bool changed = false;
    int r =
        ok(modify(name, s, false)) ? finish_steps(name, enabled, accepting, is_default, changed) : PRT_ADMIN;
    if (r != 0) partly = !ok(simple(IPP_OP_CUPS_DELETE_PRINTER, name));
    return r;
}

// URI with its host replaced by HOST; the rest stays as it is written.
std::string with_host(const std::string &uri, const char *host) {
    size_t start = uri.find("://");
    if (start == std::string::npos) return uri;
    start += 3;
    size_t at = uri.find('@', start), slash = uri.find('/', start);
    if (at != std::string::npos && at < slash) start = at + 1;
    size_t end = uri[start] == '[' ? uri.find(']', start) + 1 : uri.find_first_of(":/", start);
    if (end == std::string::npos || end == 0) end = uri.size();
    return uri.substr(0, start) + host + uri.substr(end);
}

// Applies S and the flags to the existing queue NAME.
int change_queue(const char *name, const settings &s, int enabled, int accepting, int is_default) {
    bool changed = false;
    if (!s.device_uri.empty()) {
        settings device;
        device.device_uri = s.device_uri;
        ipp_status_t st = modify(name, device, false);
        if (!ok(st)) return device_failure(st);
        changed = true;
    }
    settings rest = s;
    rest.device_uri.clear();
    int r = 0;
    if (!ok(modify(name, rest, false)))
        r = PRT_ADMIN;
    else {
        changed = true;
        r = finish_steps(name, enabled, accepting, is_default, changed);
    }
    partly = r != 0 && changed;
    return r;
}

}  // namespace

extern "C" int printers_partly_changed(void) { return partly; }

extern "C" int add_local_printer(printer_record *record) {
    settings s;
    if (int r = prepare(*record, s, false)) return r;
    if (!record->port || !port_uri(record->port, s.device_uri)) return PRT_BAD_PORT;
    if (record->allow_users && !split_users(record->allow_users, s.user_list)) return PRT_BAD_USERS;
    s.users = true;
    // An empty description keeps the scheduler from using the name as one.
    s.info = record->description ? record->description : "";
    s.sheets = true;
    s.banner = record->banner;
    s.fault = record->fault_notification;
    return add_queue(record->name, s, record->enabled, record->accepting, record->is_default);
}

extern "C" int create_remote_printer(printer_record *record) {
    settings s;
    if (int r = prepare(*record, s, true)) return r;
    if (!scheduler()) return PRT_ADMIN;
    std::string current;
    if (ok(lookup(record->name, current))) return PRT_EXISTS;
    s.device_uri =
        remote_uri(probe_protocol(record->printer_host, record->name), record->printer_host, record->name);
    s.info = record->description ? record->description : "";
    s.sheets = true;
    // The flags of the record are not the caller's choice here: access to
    // a remote printer is always enabled and accepting, without banner.
    return add_queue(record->name, s, 1, 1, record->is_default);
}

extern "C" int change_local_printer(printer_record *record) {
    settings s;
    if (int r = prepare(*record, s, false)) return r;
    if (record->port && !port_uri(record->port, s.device_uri)) return PRT_BAD_PORT;
    if (record->allow_users) {
        if (!split_users(record->allow_users, s.user_list)) return PRT_BAD_USERS;
        s.users = true;
    }
    s.info = record->description;
    s.sheets = true;
    s.banner = record->banner;
    s.fault = record->fault_notification;
    std::string current;
    if (!ok(lookup(record->name, current))) return PRT_ADMIN;
    return change_queue(record->name, s, record->enabled, record->accepting, record->is_default);
}

extern "C" int change_remote_printer(printer_record *record) {
    settings s;
    if (int r = prepare(*record, s, true)) return r;
    s.info = record->description;
    std::string current;
    if (!ok(lookup(record->name, current))) return PRT_ADMIN;
    // The queue keeps its protocol and remote queue while it stays remote;
    // only a new server host is put in its device URI.
    printer_record now = {};
    fill_device(now, current.c_str(), "");
    if (!now.protocol)
        s.device_uri = remote_uri(probe_protocol(record->printer_host, record->name), record->printer_host,
                                  record->name);
    else if (std::strcmp(now.printer_host, record->printer_host) != 0)
        s.device_uri = with_host(current, record->printer_host);
    for (char *f : {now.printer_host, now.protocol, now.port}) std::free(f);
    return change_queue(record->name, s, record->enabled, record->accepting, record->is_default);
}

extern "C" int delete_printer(printer_record *record) {
    partly = false;
    if (!valid_name(record->name)) return PRT_ADMIN;
    return ok(simple(IPP_OP_CUPS_DELETE_PRINTER, record->name)) ? 0 : PRT_ADMIN;
}
