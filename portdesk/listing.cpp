// Reading one port service line of the port listing into a port record.
#include "admin.h"

#include <cstring>

namespace {

// Splits at unescaped colons; "\:" stands for a colon inside a field and
// "\\" for a backslash.
std::vector<std::string> split_fields(const std::string &s) {
    std::vector<std::string> f(1);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == ':' || s[i + 1] == '\\')) {
            f.back() += s[++i];
        } else if (c == ':') {
            f.emplace_back();
        } else {
            f.back() += c;
        }
    }
    return f;
}

bool has(const std::string &s, char c) { return s.find(c) != std::string::npos; }

}  // namespace

// pmtag:pmtype:svctag:flags:id:device:ttyflags:count:service:timeout:
// ttylabel:modules:prompt:disable-message:termtype:softcar#comment
bool parse_listing_line(const std::string &line, SerialPort &p) {
    std::string body = line, comment;
    // The comment is everything after the first unescaped "#" following the
    // last field; fields never hold "#".
    size_t hash = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            continue;
        }
        if (line[i] == '#') {
            hash = i;
            break;
        }
    }
    if (hash != std::string::npos) {
        body = line.substr(0, hash);
        comment = line.substr(hash + 1);
    }
    while (!body.empty() && (body.back() == '\n')) body.pop_back();
    std::vector<std::string> f = split_fields(body);
    if (f.size() < 16 || f[0].empty() || f[2].empty()) return false;
    p.pmtag = f[0];
    p.svctag = f[2];
    p.pmtag_key = f[0];
    p.svctag_key = f[2];
    p.service_state = has(f[3], 'x') ? SERVICE_DISABLED : SERVICE_ENABLED;
    p.create_utmp = has(f[3], 'u');
    p.identity = f[4];
    p.device = f[5];
    p.connect_on_carrier = has(f[6], 'c');
    p.bidirectional = has(f[6], 'b');
    p.initialize_only = has(f[6], 'I');
    p.service = f[8];
    p.timeout = f[9];
    p.baud_rate = f[10];
    p.modules = f[11];
    p.prompt = f[12];
    p.terminal_type = f[14];
    p.software_carrier = f[15] == "y";
    p.comment = comment;
    return true;
}
