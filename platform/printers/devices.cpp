// Port devices of this host and the device URIs of queues.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "scheduler.h"

namespace prt {

namespace {

// stat follows symbolic links, so a link to a character device passes. A path that cannot be
// examined counts as no device.
bool is_char_device(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool starts_with(const char *s, const char *prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// The number after PREFIX when NAME is PREFIX and digits only, else -1.
long unit_number(const char *name, const char *prefix) {
    size_t n = std::strlen(prefix);
    // A bare prefix has no unit: "lp" alone gives -1.
    if (std::strncmp(name, prefix, n) != 0 || !name[n]) return -1;
    for (const char *p = name + n; *p; ++p)
        if (*p < '0' || *p > '9') return -1;
    // Refusing more than nine digits first keeps the value within a 32-bit long: "lp12" gives 12,
    // and the largest result is 999999999.
    return std::strlen(name + n) > 9 ? -1 : std::strtol(name + n, nullptr, 10);
}

// Kinds of port, in the order they are listed.
struct port_kind {
    const char *dir;
    const char *prefix;
};
// A row's index is the first sort key in do_list_devices, so moving a row moves its ports in the
// list. The "ttyS" row does not pick up "ttyUSB0", because unit_number wants digits right after
// the prefix.
const port_kind KINDS[] = {
    {"/dev", "lp"},      // parallel ports
    {"/dev/usb", "lp"},  // USB printers
    {"/dev", "ttyS"},    // serial ports
    {"/dev", "ttyUSB"},  // USB serial adapters
    {"/dev", "ttyACM"},  // USB modems and serial devices
};

// The kernel makes nodes for serial ports that have no UART behind them;
// those say "0" as their type.
bool serial_port_present(const char *name) {
    std::ifstream f(std::string("/sys/class/tty/") + name + "/type");
    std::string type;
    // A type file that is missing or empty counts as a port that is present; only a type read as
    // "0" hides it.
    return !(f >> type) || type != "0";
}

}  // namespace

// Takes a device path or a URI and tells them apart by the leading slash. `uri` is written only on
// success.
bool port_uri(const char *port, std::string &uri) {
    size_t n = std::strlen(port);
    // The 16 bytes leave room for the scheme added below: the longest, "parallel:", takes 9, and
    // the terminator one more.
    if (n == 0 || n >= HTTP_MAX_URI - 16) return false;
    // The cast lets bytes above 127 through; as signed chars they would be negative and be refused
    // as control characters.
    for (const char *p = port; *p; ++p)
        if (static_cast<unsigned char>(*p) <= ' ' || *p == 127) return false;
    if (port[0] == '/') {
        if (!is_char_device(port)) return false;
        // The leading slash ensures that strrchr finds one. "/dev/ttyS0" becomes
        // "serial:/dev/ttyS0" and "/dev/usb/lp0" becomes "parallel:/dev/usb/lp0".
        const char *base = std::strrchr(port, '/') + 1;
        uri = std::string(starts_with(base, "tty") ? "serial:" : "parallel:") + port;
        return true;
    }
    const char *colon = std::strchr(port, ':');
    if (!colon || colon == port || !colon[1]) return false;
    for (const char *p = port; p < colon; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (p > port && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    uri = port;
    return true;
}

// HOST without the brackets an IPv6 address is written in: the URI adds
// its own, and the resolver takes none.
static std::string bare_host(const char *host) {
    std::string h = host;
    // "[::1]" becomes "::1"; "[]" has nothing inside and stays as it is.
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return h;
}

// "bsd" gives an lpd URI with the queue name as its path, and port 0 leaves the port out. Any
// other protocol gives an ipp URI for port 631 with the path "/printers/NAME".
std::string remote_uri(const char *protocol, const char *host_name, const char *name) {
    std::string host = bare_host(host_name);
    char uri[HTTP_MAX_URI];
    if (std::strcmp(protocol, "bsd") == 0)
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "lpd", nullptr, host.c_str(), 0, "/%s", name);
    else
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, host.c_str(), 631,
                         "/printers/%s", name);
    return uri;
}

// The way back from port_uri and remote_uri to record fields. A queue is remote when its URI has a
// host and a scheme listed below; otherwise it is local.
void fill_device(printer_record &r, const char *device_uri, const char *local_host) {
    char scheme[32], user[256], host[256], resource[HTTP_MAX_URI];
    int port = 0;
    // The buffers are filled only if httpSeparateURI runs, so each later use of them must stay
    // behind `parsed`. Statuses above OK are mere warnings, such as an unknown scheme, and still
    // count as parsed.
    bool parsed = device_uri &&
                  httpSeparateURI(HTTP_URI_CODING_ALL, device_uri, scheme, sizeof scheme, user, sizeof user,
                                  host, sizeof host, &port, resource, sizeof resource) >= HTTP_URI_STATUS_OK;
    if (parsed && host[0]) {
        const char *protocol = std::strcmp(scheme, "lpd") == 0 ? "bsd"
                               : (std::strcmp(scheme, "ipp") == 0 || std::strcmp(scheme, "ipps") == 0 ||
                                  std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0)
                                   ? "ipp"
                                   : nullptr;
        if (protocol) {
            r.printer_host = keep(host);
            r.protocol = keep(protocol);
            return;
        }
    }
    // "parallel:/dev/lp0" is stored as "/dev/lp0". A URI with "?" is kept whole, so its options
    // stay with their scheme.
    r.printer_host = keep(local_host);
    // A device path keeps the form it was given in.
    if (parsed && (std::strcmp(scheme, "parallel") == 0 || std::strcmp(scheme, "serial") == 0) &&
        resource[0] == '/' && !std::strchr(device_uri, '?'))
        r.port = keep(resource);
    else
        r.port = keep(device_uri ? device_uri : "");
}

const char *probe_protocol(const char *host, const char *name) {
    // The wait for a connection ends after 2000 ms, so a silent host does not hold up the caller
    // for long.
    http_t *http = httpConnect2(bare_host(host).c_str(), 631, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_IF_REQUESTED, 1, 2000, nullptr);
    if (!http) return "bsd";
    httpSetTimeout(http, 3.0, nullptr, nullptr);
    ipp_t *req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 remote_uri("ipp", host, name).c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    // cupsDoRequest frees `req`, so only the answer is left to delete.
    ipp_t *resp = cupsDoRequest(http, req, "/");
    httpClose(http);
    // An answer with an error status still gives "ipp": it shows that an IPP service is there,
    // even if it does not know the printer.
    if (!resp) return "bsd";
    ippDelete(resp);
    return "ipp";
}

}  // namespace prt

using namespace prt;

extern "C" int do_list_devices(char ***list) {
    struct found {
        int kind;
        long unit;
        std::string path;
    };
    std::vector<found> ports;
    for (int k = 0; k < static_cast<int>(sizeof KINDS / sizeof KINDS[0]); ++k) {
        DIR *d = ::opendir(KINDS[k].dir);
        // A host without this directory, such as "/dev/usb", simply adds no ports of this kind.
        if (!d) continue;
        while (struct dirent *e = ::readdir(d)) {
            long unit = unit_number(e->d_name, KINDS[k].prefix);
            if (unit < 0) continue;
            std::string path = std::string(KINDS[k].dir) + "/" + e->d_name;
            if (!is_char_device(path)) continue;
            if (std::strcmp(KINDS[k].prefix, "ttyS") == 0 && !serial_port_present(e->d_name)) continue;
            ports.push_back({k, unit, path});
        }
        ::closedir(d);
    }
    // Comparing the unit as a number puts "lp2" before "lp10", which sorting by path would not.
    std::sort(ports.begin(), ports.end(), [](const found &a, const found &b) {
        return a.kind != b.kind ? a.kind < b.kind : a.unit < b.unit;
    });
    *list = static_cast<char **>(std::calloc(ports.size() + 1, sizeof(char *)));
    // The extra entry ends the list with a null and keeps the allocation from having size zero
    // when there are no ports.
    if (!*list) return -1;
    for (size_t i = 0; i < ports.size(); ++i) (*list)[i] = ::strdup(ports[i].path.c_str());
    return static_cast<int>(ports.size());
}

// `count` must be the result of do_list_devices for this list, since the loop does not look for
// the closing null.
extern "C" void do_free_devices(char **list, int count) {
    if (!list) return;
    for (int i = 0; i < count; ++i) std::free(list[i]);
    std::free(list);
}
