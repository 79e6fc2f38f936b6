// The serial port service: every operation runs one of the modem methods
// through the framework on the context's host, so the manager shows and
// changes exactly what those methods report.
#include "admin.h"

#include <adm.h>
#include <adm_sysinfo.h>
#include <netdb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

exception_struct exception = {0, nullptr, EXCEPTION_RECOVERABLE};

// What enumerate finds in place of a service line when a port has no service.
const char *const PORT_NO_SERVICE_TOKEN = "PORT_NO_SERVICE_TOKEN";

namespace {

std::string local_hostname() {
    char buf[257] = "";
    if (sysinfo(SI_HOSTNAME, buf, sizeof buf) < 0) return "localhost";
    return buf;
}

// Accepts 1 to 255 characters, made up of ASCII letters, digits, '-', '.' and '_', with neither
// '-' nor '.' in front. So "host-1" passes and "-host" does not. The ranges are compared directly,
// so the locale has no influence.
bool valid_hostname(const char *h) {
    size_t n = std::strlen(h);
    if (n == 0 || n > 255 || h[0] == '-' || h[0] == '.') return false;
    for (const char *c = h; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-' ||
              *c == '.' || *c == '_'))
            return false;
    return true;
}

[[noreturn]] void raise_text(int code, const std::string &text) {
    raise_exception(code, text.c_str(), EXCEPTION_RECOVERABLE);
}

// Owns the argument handle of one method call. The destructor frees it when the block is left, so
// callers need no clean-up of their own. It should not be copied, as two owners would free the
// same handle.
struct Args {
    adm_args *h = adm_args_newh();
    ~Args() { adm_args_freeh(h); }
    // The methods read a single tab as "no value"; an empty value would be
    // refused.
    void put(const char *name, const std::string &v) {
        const std::string &val = v.empty() ? std::string("\t") : v;
        adm_args_puta(h, name, ADM_STRING, val.size(), val.c_str());
    }
};

// Runs METHOD of class modem on HOST; raises the method's error text.
adm_args *run(const char *method, const std::string &host, adm_args *in) {
    // On success the caller owns the returned handle, which may be null. On failure this does not
    // return. An empty host is passed on as a null one; SerialPortService uses that for the local
    // machine.
    adm_args *out = nullptr;
    adm_err *err = nullptr;
    int rc = adm_perf_method(method, in, &out, &err, ADM_CLASS, "modem", ADM_HOST,
                             host.empty() ? nullptr : host.c_str(), ADM_END);
    if (rc == ADM_SUCCESS) {
        // A successful call can still leave an error object behind, so it is freed here as well.
        if (err) adm_err_freeh(err);
        return out;
    }
    // The message is copied before the error object holding it is freed. Framework errors get the
    // method name in front; the method's own errors are passed on unchanged.
    std::string text;
    if (!err || !err->message || !*err->message)
        text = std::string(method) + ": the method failed without a message";
    else if (err->type == ADM_ERR_FRAMEWORK)
        text = std::string(method) + ": " + err->message;
    else
        text = err->message;
    // Both handles must be freed before raise_text, because control does not come back from it.
    if (err) adm_err_freeh(err);
    if (out) adm_args_freeh(out);
    raise_text(EXC_METHOD_FAILED, text);
}

// A missing or null value reads as an empty string. The stored length is used, so the value need
// not end with a null.
std::string value(adm_args *h, const char *name) {
    adm_arg *a = nullptr;
    if (adm_args_geta(h, name, ADM_STRING, &a) != ADM_SUCCESS || !a || !a->valuep) return "";
    return std::string(a->valuep, a->length);
}

}  // namespace

// ---- Exceptions are raised through guard.cpp -------------------------------------

// ---- AdminContext ----------------------------------------------------------------

AdminContext::AdminContext(NameServiceType ns, TransportType tr)
    : ns_(ns), tr_(tr), host_(local_hostname().c_str()), local_(true) {}

AdminContext::AdminContext(NameServiceType ns, TransportType tr, const char *host, const char *domain)
    : ns_(ns), tr_(tr), local_(false) {
    (void)domain;
    std::string self = local_hostname();
    if (!host || !valid_hostname(host))
        raise_text(EXC_BAD_HOST,
                   std::string("AdminContext: '") + (host ? host : "") + "' is not a valid host name.");
    host_ = host;
    // This machine's own name and "localhost" count as local and skip the lookup, so they work
    // without name resolution.
    if (self == host || std::strcmp(host, "localhost") == 0) {
        local_ = true;
        return;
    }
    struct addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *res = nullptr;
    // The lookup only tests that the name can be resolved; the addresses are discarded. A failure
    // raises, so no context object results and setContext keeps its old one.
    if (getaddrinfo(host, nullptr, &hints, &res) != 0)
        raise_text(EXC_BAD_HOST, std::string("AdminContext: Unknown host '") + host + "'.");
    freeaddrinfo(res);
}

// ---- SerialPort ------------------------------------------------------------------

SerialPort::SerialPort(const char *name, const SerialPort &model) : SerialPort(model) {
    // Everything but the port name comes from the model. If the model has no service tag, the port
    // name serves as one: port "a" gets the tag "a".
    port = name;
    if (svctag.empty()) svctag = name;
}

// The collection owns the ports added to it, so pointers obtained through an Iterator end with it.
OrderedCltn::~OrderedCltn() {
    for (SerialPort *p : items_) delete p;
}

// ---- The service ---------------------------------------------------------------

SerialPortService::SerialPortService(const AdminContext &ctx) : host_(ctx.local() ? "" : ctx.host().str()) {
    // A terminal on a hardwired line, as the Terminal template sets it.
    template_.pmtag = "zsmon";
    template_.service = "/usr/bin/login";
    template_.modules = "ldterm,ttcompat";
    template_.prompt = "login: ";
    template_.software_carrier = 1;
    template_.comment = "";
    template_.terminal_type = "";
    template_.baud_rate = "9600";
    template_.create_utmp = 1;
    // Marks the template as having no service yet; modify_port_service turns this state into
    // enabled once the service has been written.
    template_.service_state = SERVICE_NONE;
}

// Frees the lists handed out by list_ports, so references to them must not outlive the service
// object.
SerialPortService::~SerialPortService() {
    for (OrderedCltn *l : lists_) delete l;
}

SerialPortService *create_serial_port_service(const AdminContext &ctx) { return new SerialPortService(ctx); }

const SerialPort &SerialPortService::port_template() { return template_; }

// Asks the host afresh on each call and returns a new list that the caller owns. It is empty when
// the method returns no rows.
OrderedCltn *SerialPortService::enumerate() {
    Args in;
    adm_args *out = run("enum_modem_ports", host_, in.h);
    auto list = std::make_unique<OrderedCltn>();
    if (out) {
        // The handle starts at its first row; a run without rows has none.
        for (bool more = true; more; more = adm_args_nextr(out) == ADM_SUCCESS) {
            adm_arg *a = nullptr;
            // The body runs before adm_args_nextr is first called, so a result without rows
            // arrives here too; the missing "port" value ends the loop.
            if (adm_args_geta(out, "port", ADM_STRING, &a) != ADM_SUCCESS) break;
            std::string name = value(out, "port"), line = value(out, "pmadm");
            auto p = std::make_unique<SerialPort>();
            p->port = name;
            // An empty line is treated like the token: the port is listed, but without a service.
            // Any other line must parse, or the whole listing is given up with an error naming the
            // port.
            if (line == PORT_NO_SERVICE_TOKEN || line.empty()) {
                p->service_state = SERVICE_NONE;
            } else if (!parse_listing_line(line, *p)) {
                // Freed by hand because raise_text does not return and the normal release below
                // would be skipped.
                adm_args_freeh(out);
                raise_text(EXC_BAD_LISTING,
                           "enum_modem_ports: The service line of port '" + name + "' cannot be read.");
            }
            list->add(p.release());
        }
        adm_args_freeh(out);
    }
    return list.release();
}

const OrderedCltn &SerialPortService::list_ports() {
    OrderedCltn *l = enumerate();
    // Earlier lists are kept, so a second call does not invalidate the reference returned by the
    // first.
    lists_.push_back(l);
    return *l;
}

// Returns a copy that the caller must delete, because the list searched is destroyed on return.
// Null means no match; ports without a service are passed over.
SerialPort *SerialPortService::find_port_service(const char *port, const char *pmtag, const char *svctag) {
    std::unique_ptr<OrderedCltn> l(enumerate());
    // All three names must match in full: a port name cut to its list
    // column must never stand for another port.
    Iterator next(*l);
    while (SerialPort *p = next())
        if (p->service_state != SERVICE_NONE && p->port == port && p->pmtag == pmtag && p->svctag == svctag)
            return new SerialPort(*p);
    return nullptr;
}

void SerialPortService::attach(SerialPort &p, const char *flag) {
    Args in;
    // A port without a service yet has no keys.
    in.put("port", p.port.str());
    // The keys are the tags the service has now, while pmtag and svctag are those it is to have.
    // When they differ, the keys still identify the old entry.
    in.put("pmtag_key", p.pmtag_key.str());
    in.put("svctag_key", p.svctag_key.str());
    in.put("pmtag", p.pmtag.str());
    in.put("svctag", p.svctag.str());
    in.put("flag", flag);
    // Only "a" sends the full settings. For "e" and "d" the names, keys and flag are enough.
    if (flag[0] == 'a') {
        std::string ttyflags;
        // One letter for each option that is on: a bidirectional, initialize-only port gives "bI".
        // With none set the string is empty and put sends a tab.
        if (p.bidirectional) ttyflags += 'b';
        if (p.connect_on_carrier) ttyflags += 'c';
        if (p.initialize_only) ttyflags += 'I';
        in.put("identity", p.identity.str());
        // A disabled service stays disabled while it is rewritten; enabling
        // is the separate step that follows.
        std::string portflags = p.create_utmp ? "u" : "";
        // A disabled service that also creates a utmp entry is sent as "ux".
        if (p.service_state == SERVICE_DISABLED) portflags += 'x';
        in.put("portflags", portflags);
        in.put("comment", p.comment.str());
        in.put("ttyflags", ttyflags);
        in.put("modules", p.modules.str());
        in.put("prompt", p.prompt.str());
        in.put("softcar", p.software_carrier ? "y" : "n");
        in.put("termtype", p.terminal_type.str());
        in.put("service", p.service.str());
        in.put("device", p.device.str());
        in.put("ttylabel", p.baud_rate.str());
        in.put("timeout", p.timeout.str());
    }
    adm_args *out = run("attach_modem_port", host_, in.h);
    if (out) adm_args_freeh(out);
}

// Writes the service and then updates p to match. If attach raises, the keys and state keep their
// old values, so the same object can be sent again.
void SerialPortService::modify_port_service(SerialPort &p) {
    attach(p, "a");
    // The service now lives under its new tags.
    p.pmtag_key = p.pmtag.str();
    p.svctag_key = p.svctag.str();
    // A new service was sent without the 'x' flag, so it is recorded as enabled. A disabled one
    // keeps its state, as it was sent with that flag.
    if (p.service_state == SERVICE_NONE) p.service_state = SERVICE_ENABLED;
}

void SerialPortService::enable_port_service(SerialPort &p) {
    // The state changes only after the method has succeeded, so p does not claim a change that the
    // host refused.
    attach(p, "e");
    p.service_state = SERVICE_ENABLED;
}

void SerialPortService::disable_port_service(SerialPort &p) {
    attach(p, "d");
    p.service_state = SERVICE_DISABLED;
}

void SerialPortService::delete_port_service(SerialPort &p) {
    Args in;
    // The keys come first, because the tags in p may have been edited since the service was read.
    // Without keys the tags themselves are used. The port name is not sent, so the two tags alone
    // pick the service.
    in.put("pmtag_key", p.pmtag_key.empty() ? p.pmtag.str() : p.pmtag_key.str());
    in.put("svctag_key", p.svctag_key.empty() ? p.svctag.str() : p.svctag_key.str());
    adm_args *out = run("detach_modem_port", host_, in.h);
    if (out) adm_args_freeh(out);
    p.service_state = SERVICE_NONE;
}
