/*
 * Carries the library's IPP requests over one connection per process. An operation builds a
 * request with new_request, adds its attributes and passes it to send, which gets the connection
 * from scheduler() and uses up the request. The answer, when asked for, is the caller's to delete.
 */
#include "scheduler.h"

#include <cstring>

#include "adm_sysinfo.h"

namespace prt {

const char ATTR_TYPE[] = "adm-printer-type-default";
const char ATTR_CONTENTS[] = "adm-file-contents-default";
const char ATTR_FAULT[] = "adm-fault-notification-default";

http_t *scheduler() {
    static http_t *http = nullptr;
    // A failed attempt is remembered as well, so later calls return null at once instead of
    // waiting up to 10 seconds again.
    static bool tried = false;
    if (!tried) {
        tried = true;
        // Methods run without a terminal: a scheduler asking for a password
        // gets none, and the request fails as refused.
        cupsSetPasswordCB2([](const char *, http_t *, const char *, const char *,
                              void *) -> const char * { return nullptr; },
                           nullptr);
        http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
    }
    return http;
}

ipp_t *new_request(ipp_op_t op, const char *name) {
    ipp_t *req = ippNewRequest(op);
    if (name) {
        char uri[HTTP_MAX_URI];
        // "localhost" only forms the queue's URI; the connection decides which scheduler is asked.
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         name);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    }
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return req;
}

ipp_status_t send(ipp_t *request, const char *resource, ipp_t **response) {
    if (response) *response = nullptr;
    http_t *http = scheduler();
    if (!http) {
        // cupsDoRequest would have freed the request, so this path must do it.
        ippDelete(request);
        return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    }
    ipp_t *resp = cupsDoRequest(http, request, resource);
    if (!resp) return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    ipp_status_t status = ippGetStatusCode(resp);
    if (response)
        *response = resp;
    else
        ippDelete(resp);
    return status;
}

const std::string &own_host() {
    static std::string host;
    static bool read = false;
    if (!read) {
        char buf[257];
        if (sysinfo(SI_HOSTNAME, buf, sizeof buf) > 0) host = buf;
        // Set even after a failure, so the name then stays empty.
        read = true;
    }
    return host;
}

char *keep(const char *text) { return text ? ::strdup(text) : nullptr; }

}  // namespace prt
