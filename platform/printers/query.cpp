// The read-only operations: the scheduler check, the printer list and one
// printer's configuration.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scheduler.h"

using namespace prt;

namespace {

// Each name here has its branch in take(); a further attribute needs both.
const char *const DESCRIBE_ATTRS[] = {
    "printer-name",
    "device-uri",
    "printer-info",
    "printer-state",
    "printer-is-accepting-jobs",
    "printer-type",
    "job-sheets-default",
    "requesting-user-name-allowed",
    ATTR_TYPE,
    ATTR_CONTENTS,
    ATTR_FAULT,
};
// The list asks for less than describe_printer does, so state, banner, users and the like stay
// null or 0 in its records.
const char *const ENUM_ATTRS[] = {"printer-name", "device-uri", "printer-info"};

void request_attrs(ipp_t *req, const char *const *names, int count) {
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count, nullptr, names);
}

// Sets the field of R that the printer attribute A stands for.
void take(printer_record &r, ipp_attribute_t *a, const char *&device_uri) {
    const char *name = ippGetName(a);
    // This string belongs to the response. Record fields get copies through keep, but `device_uri`
    // borrows it, so the response must outlive the call of fill_device.
    const char *s = ippGetString(a, 0, nullptr);
    if (!std::strcmp(name, "printer-name")) {
        // A name already set is left alone, so describe_printer keeps the caller's own string.
        if (!r.name) r.name = keep(s);
    } else if (!std::strcmp(name, "device-uri"))
        device_uri = s;
    else if (!std::strcmp(name, "printer-info"))
        r.description = s && *s ? keep(s) : nullptr;
    else if (!std::strcmp(name, "printer-state"))
        r.enabled = ippGetInteger(a, 0) != IPP_PSTATE_STOPPED;
    else if (!std::strcmp(name, "printer-is-accepting-jobs"))
        r.accepting = ippGetBoolean(a, 0);
    else if (!std::strcmp(name, "printer-type"))
        r.is_default = (ippGetInteger(a, 0) & CUPS_PRINTER_DEFAULT) != 0;
    else if (!std::strcmp(name, "job-sheets-default"))
        r.banner = s && std::strcmp(s, "none") != 0;
    else if (!std::strcmp(name, ATTR_TYPE))
        r.printer_type = keep(s);
    else if (!std::strcmp(name, ATTR_CONTENTS))
        r.file_contents = keep(s);
    else if (!std::strcmp(name, ATTR_FAULT))
        r.fault_notification = keep(s);
    else if (!std::strcmp(name, "requesting-user-name-allowed")) {
        std::string users;
        for (int i = 0; i < ippGetCount(a); ++i) {
            const char *u = ippGetString(a, i, nullptr);
            if (!u) continue;
            if (!users.empty()) users += ',';
            users += u;
        }
        // "all" means that no user is shut out, which the record shows as null, the same as no
        // list.
        r.allow_users = users.empty() || users == "all" ? nullptr : keep(users.c_str());
    }
}

}  // namespace

extern "C" int print_client_sw_installed_p(void) { return scheduler() != nullptr; }

extern "C" int enum_printers(printer_record **array, const char * /*context*/) {
    ipp_t *req = new_request(IPP_OP_CUPS_GET_PRINTERS, nullptr);
    // Printers only: classes of printers are not listed.
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type", 0);
    // The mask picks the bit to compare and the type of 0 asks for it to be clear, which leaves
    // out classes.
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type-mask", CUPS_PRINTER_CLASS);
    request_attrs(req, ENUM_ATTRS, sizeof ENUM_ATTRS / sizeof ENUM_ATTRS[0]);
    ipp_t *resp;
    ipp_status_t status = send(req, "/", &resp);
    // A scheduler without printers answers "not found".
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(resp);
        *array = nullptr;
        return 0;
    }
    if (!ok(status)) {
        // Without an answer `resp` is null, which ippDelete accepts.
        ippDelete(resp);
        return -1;
    }
    std::vector<printer_record> records;
    printer_record r = {};
    const char *device_uri = nullptr;
    bool in_printer = false;
    // Closes the printer being read. One without a name is dropped, and the reset keeps its values
    // from showing up in the next record.
    auto finish = [&]() {
        if (in_printer && r.name) {
            fill_device(r, device_uri, own_host().c_str());
            // The vector takes a shallow copy, so the strings now belong to that record and `r` is
            // cleared without freeing them.
            records.push_back(r);
        }
        r = printer_record{};
        device_uri = nullptr;
        in_printer = false;
    };
    for (ipp_attribute_t *a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp)) {
        // A nameless attribute separates one printer from the next, and other groups come before
        // the first; finish does nothing when no printer is open.
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !ippGetName(a)) {
            finish();
            continue;
        }
        in_printer = true;
        take(r, a, device_uri);
    }
    // No separator follows the last printer, so it is closed here, while the response that
    // `device_uri` points into still exists.
    finish();
    ippDelete(resp);
    *array = static_cast<printer_record *>(std::calloc(records.size() + 1, sizeof(printer_record)));
    if (!*array) return -1;
    // Copies the structs only; their strings pass to the array. With no records the array is still
    // allocated, holding one zeroed entry.
    std::copy(records.begin(), records.end(), *array);
    return static_cast<int>(records.size());
}

// The caller sets `name` and should clear the other fields first, since attributes missing from
// the answer do not touch them.
extern "C" int describe_printer(printer_record *record) {
    if (!valid_name(record->name)) return -1;
    ipp_t *req = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, record->name);
    request_attrs(req, DESCRIBE_ATTRS, sizeof DESCRIBE_ATTRS / sizeof DESCRIBE_ATTRS[0]);
    ipp_t *resp;
    if (!ok(send(req, "/", &resp))) {
        ippDelete(resp);
        return -1;
    }
    // A class of printers is not a printer.
    ipp_attribute_t *type = ippFindAttribute(resp, "printer-type", IPP_TAG_ENUM);
    // The scheduler answers this request for classes too, so the class bit has to be tested here.
    if (type && (ippGetInteger(type, 0) & CUPS_PRINTER_CLASS)) {
        ippDelete(resp);
        return -1;
    }
    // Fields the queue does not have stay as they are: null or 0.
    const char *device_uri = nullptr;
    for (ipp_attribute_t *a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp))
        if (ippGetGroupTag(a) == IPP_TAG_PRINTER && ippGetName(a)) take(*record, a, device_uri);
    // Done after the loop because it needs the whole device URI, wherever that came in the answer,
    // and before the response is freed.
    fill_device(*record, device_uri, own_host().c_str());
    ippDelete(resp);
    return 0;
}
