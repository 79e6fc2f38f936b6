// Reading one port service line of the port listing into a port record.
//
//   PMTAG:PMTYPE:SVCTAG:FLAGS:IDENTITY:DEVICE:TTYFLAGS:COUNT:SERVICE:TIMEOUT:
//   TTYLABEL:MODULES:PROMPT:DPROMPT:TERMTYPE:SOFTCAR:#COMMENT
//
// Sixteen fields, each ended by a ":" not escaped by "\" ("\x" is x), then
// "#" and the comment as it stands.
#include "admin.h"

namespace {

// Indexes into the vector built below, in the order of the line, so moving a name changes which
// field is read. F_COUNT_ALL follows the last field and is therefore 16.
enum {
    F_PMTAG,
    F_PMTYPE,
    F_SVCTAG,
    F_FLAGS,
    F_IDENTITY,
    F_DEVICE,
    F_TTYFLAGS,
    F_COUNT,
    F_SERVICE,
    F_TIMEOUT,
    F_TTYLABEL,
    F_MODULES,
    F_PROMPT,
    F_DPROMPT,
    F_TERMTYPE,
    F_SOFTCAR,
    F_COUNT_ALL
};

bool has(const std::string &s, char c) { return s.find(c) != std::string::npos; }

}  // namespace

bool parse_listing_line(const std::string &line, SerialPort &p) {
    std::vector<std::string> f;
    std::string cur;
    size_t i = 0;
    // Stops after the sixteenth unescaped colon, which leaves i on the "#". A line that ends
    // sooner is refused. The text a\:b: gives the single field a:b.
    while (f.size() < F_COUNT_ALL) {
        if (i >= line.size()) return false;
        char c = line[i++];
        if (c == '\\') {
            if (i >= line.size()) return false;
            cur += line[i++];
        } else if (c == ':') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (i >= line.size() || line[i] != '#' || f[F_PMTAG].empty() || f[F_SVCTAG].empty()) return false;
    std::string comment = line.substr(i + 1);
    while (!comment.empty() && comment.back() == '\n') comment.pop_back();

    // P is first written here, after the checks, so a refused line leaves it as it was.
    p.pmtag = f[F_PMTAG];
    p.svctag = f[F_SVCTAG];
    // The keys keep the tags as stored while pmtag may be edited, so a later change can still name
    // the old entry.
    p.pmtag_key = f[F_PMTAG];
    p.svctag_key = f[F_SVCTAG];
    p.service_state = has(f[F_FLAGS], 'x') ? SERVICE_DISABLED : SERVICE_ENABLED;
    p.create_utmp = has(f[F_FLAGS], 'u');
    p.identity = f[F_IDENTITY];
    p.device = f[F_DEVICE];
    p.connect_on_carrier = has(f[F_TTYFLAGS], 'c');
    p.bidirectional = has(f[F_TTYFLAGS], 'b');
    p.initialize_only = has(f[F_TTYFLAGS], 'I');
    p.service = f[F_SERVICE];
    p.timeout = f[F_TIMEOUT];
    p.baud_rate = f[F_TTYLABEL];
    p.modules = f[F_MODULES];
    p.prompt = f[F_PROMPT];
    p.terminal_type = f[F_TERMTYPE];
    p.software_carrier = f[F_SOFTCAR] == "y";
    p.comment = comment;
    return true;
}
