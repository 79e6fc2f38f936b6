// The serial port service objects: host contexts, texts, port records, the
// service that lists and changes port services through the modem methods,
// and raised exceptions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef int NameServiceType;
typedef int TransportType;

// ---- Exceptions ----------------------------------------------------------

typedef enum { EXCEPTION_FATAL = 1, EXCEPTION_RECOVERABLE = 2 } exception_type_t;

struct exception_struct {
    int code;
    char *message;
    exception_type_t type;
};

// The error being handled; set by raise_exception.
extern exception_struct exception;

// Records the error in `exception` and passes control to the innermost
// guarded block (see guard.h). Never returns.
[[noreturn]] void raise_exception(int code, const char *message, exception_type_t type);

// Codes raised by the manager and by the service.
enum {
    EXC_METHOD_FAILED = 201,  // a modem method or the framework failed
    EXC_INVALID_CHAR = 202,
    EXC_BAD_HOST = 203,     // a host context cannot be built
    EXC_BAD_LISTING = 204,  // a listing line cannot be read
    EXC_NOT_FOUND = 206,
};

// ---- Texts -----------------------------------------------------------------

class AdminString {
public:
    AdminString() = default;
    AdminString(const char *s) : s_(s ? s : "") {}
    AdminString &operator=(const char *s) {
        s_ = s ? s : "";
        return *this;
    }
    AdminString &operator=(const std::string &s) {
        s_ = s;
        return *this;
    }
    const std::string &str() const { return s_; }
    bool empty() const { return s_.empty(); }
    bool operator==(const char *s) const { return s_ == (s ? s : ""); }
    friend const char *string_to_char_star(const AdminString &a) { return a.s_.c_str(); }

private:
    std::string s_;
};
const char *string_to_char_star(const AdminString &a);

// ---- Host context ------------------------------------------------------------

class AdminContext {
public:
    // This host.
    AdminContext(NameServiceType ns, TransportType tr);
    // HOST; raises EXC_BAD_HOST when the name is not a host name or does not
    // resolve. This host's own name gives a local context.
    AdminContext(NameServiceType ns, TransportType tr, const char *host, const char *domain);
    virtual ~AdminContext() = default;

    const AdminString &host() const { return host_; }
    // The host to hand to the framework: null for this host.
    const char *target() const { return local_ ? nullptr : host_.str().c_str(); }
    bool local() const { return local_; }

private:
    NameServiceType ns_;
    TransportType tr_;
    AdminString host_;
    bool local_;
};

// ---- Port records ------------------------------------------------------------

enum { SERVICE_ENABLED = 0, SERVICE_DISABLED = 1, SERVICE_NONE = 2 };

class SerialPort {
public:
    SerialPort() = default;
    // A copy of MODEL for the port named PORT; a model without a service tag
    // gets the port's own name as service tag.
    SerialPort(const char *port, const SerialPort &model);
    SerialPort(const SerialPort &) = default;
    SerialPort &operator=(const SerialPort &) = default;
    virtual ~SerialPort() = default;

    AdminString port;
    AdminString pmtag;
    AdminString svctag;
    AdminString service;
    AdminString timeout;
    AdminString modules;
    AdminString prompt;
    int32_t software_carrier = 0;
    AdminString comment;
    AdminString terminal_type;
    AdminString baud_rate;
    int32_t create_utmp = 0;
    int32_t connect_on_carrier = 0;
    int32_t initialize_only = 0;
    int32_t bidirectional = 0;
    int32_t service_state = SERVICE_NONE;

    // Carried from the listing to the next change and otherwise untouched:
    // the device node, the identity the service runs as, and the tags the
    // service is stored under on the host (the keys a change replaces).
    AdminString device;
    AdminString identity;
    AdminString pmtag_key;
    AdminString svctag_key;
};

// ---- Port collection ---------------------------------------------------------

class Collection {
public:
    virtual ~Collection() = default;
    virtual size_t size() const = 0;
    virtual SerialPort *at(size_t i) const = 0;
};

// An ordered collection of ports; owns them.
class OrderedCltn : public Collection {
public:
    OrderedCltn() = default;
    OrderedCltn(const OrderedCltn &) = delete;
    OrderedCltn &operator=(const OrderedCltn &) = delete;
    ~OrderedCltn() override;
    void add(SerialPort *p) { items_.push_back(p); }
    size_t size() const override { return items_.size(); }
    SerialPort *at(size_t i) const override { return items_[i]; }

private:
    std::vector<SerialPort *> items_;
};

class Iterator {
public:
    explicit Iterator(const Collection &c) : c_(c) {}
    // The next port, or null at the end.
    SerialPort *operator()() { return i_ < c_.size() ? c_.at(i_++) : nullptr; }

private:
    const Collection &c_;
    size_t i_ = 0;
};

// ---- The service -------------------------------------------------------------

class SerialPortService {
public:
    explicit SerialPortService(const AdminContext &ctx);
    SerialPortService(const SerialPortService &) = delete;
    SerialPortService &operator=(const SerialPortService &) = delete;
    virtual ~SerialPortService();

    virtual void modify_port_service(SerialPort &p);
    virtual void delete_port_service(SerialPort &p);
    virtual void enable_port_service(SerialPort &p);
    virtual void disable_port_service(SerialPort &p);
    // Owned by the service.
    virtual const OrderedCltn &list_ports();
    // A new record the caller destroys, or null.
    virtual SerialPort *find_port_service(const char *port, const char *pmtag, const char *svctag);
    virtual const SerialPort &port_template();

private:
    void attach(SerialPort &p, const char *flag);
    OrderedCltn *enumerate();

    std::string host_;  // empty: this host
    std::vector<OrderedCltn *> lists_;
    SerialPort template_;
};

SerialPortService *create_serial_port_service(const AdminContext &ctx);

// ---- Listing lines -------------------------------------------------------------

// The text the listing gives for a port without a service.
extern const char *const PORT_NO_SERVICE_TOKEN;

// Fills P (whose port name is set) from one line of the port listing.
// False when the line is not a port service line.
bool parse_listing_line(const std::string &line, SerialPort &p);
