// The port service operations over the port monitor tables.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "serialports.h"
#include "tables.h"

using namespace sp;

namespace {

constexpr char VERSION_LINE[] = "# VERSION=1";

// Changes to the tables are made under a lock on /etc/saf, so that two
// changes made at once cannot lose one another's line.
class SafLock {
public:
    ~SafLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // 0, or the error number; CREATE makes /etc/saf where it is missing.
    int acquire(bool create) {
        if (create && ::mkdir(SAF_DIR, 0755) != 0 && errno != EEXIST) return errno;
        fd_ = ::open(SAF_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return errno;
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) return errno;
        return 0;
    }

private:
    int fd_ = -1;
};

const char *or_default(const char *v, const char *dflt) { return v ? v : dflt; }

bool only_chars(const char *v, const char *allowed) {
    return !v || std::strspn(v, allowed) == std::strlen(v);
}

bool digits(const char *v) { return only_chars(v, "0123456789"); }

// Where a service is: its monitor's table, already read, and its line.
struct Location {
    bool found = false;
    std::string pmtag;
    Table table;
    size_t line = 0;

    Line &entry() { return table.lines[line]; }
};

Line new_table_header() {
    Line l;
    l.raw = VERSION_LINE;
    return l;
}

// The service SVCTAG of monitor PMTAG. 0 (LOC.found says whether it is
// there) or SP_PMTAB when its table cannot be read.
int find_by_tag(const char *pmtag, const char *svctag, Location &loc) {
    loc.found = false;
    if (!valid_tag(pmtag) || !valid_tag(svctag)) return 0;
    loc.pmtag = pmtag;
    if (read_table(pmtab_path(pmtag).c_str(), PM_NFIELDS, loc.table)) return SP_PMTAB;
    for (size_t i = 0; i < loc.table.lines.size(); ++i) {
        const Line &l = loc.table.lines[i];
        if (l.entry && l.fields[PM_SVCTAG] == svctag) {
            loc.line = i;
            loc.found = true;
            break;
        }
    }
    return 0;
}

// The first service on DEVICE, monitors taken in their table's order.
int find_by_device(const Table &sac, const std::string &device, Location &loc) {
    loc.found = false;
    for (const Line &m : sac.lines) {
        if (!m.entry || !valid_tag(m.fields[SAC_TAG].c_str())) continue;
        loc.pmtag = m.fields[SAC_TAG];
        if (read_table(pmtab_path(loc.pmtag).c_str(), PM_NFIELDS, loc.table)) return SP_PMTAB;
        for (size_t i = 0; i < loc.table.lines.size(); ++i) {
            const Line &l = loc.table.lines[i];
            if (l.entry && l.fields[PM_DEVICE] == device) {
                loc.line = i;
                loc.found = true;
                return 0;
            }
        }
    }
    return 0;
}

Line *find_monitor(Table &sac, const std::string &pmtag) {
    for (Line &m : sac.lines)
        if (m.entry && m.fields[SAC_TAG] == pmtag) return &m;
    return nullptr;
}

// Enables monitor M where it is disabled. 0 or SP_PMENABLE.
int enable_monitor(Table &sac, Line &m) {
    std::string &flags = m.fields[SAC_FLAGS];
    if (flags.find('d') == std::string::npos) return 0;
    std::erase(flags, 'd');
    m.raw = format_line(m.fields, m.comment, false);
    return write_table(SACTAB_PATH, sac) ? SP_PMENABLE : 0;
}

// The listing line of a service of monitor PMTAG of type PMTYPE, into OUT.
void listing_line(const std::string &pmtag, const std::string &pmtype, const Line &svc, std::string &out) {
    const std::vector<std::string> &f = svc.fields;
    out.clear();
    for (const std::string *v : {&pmtag, &pmtype, &f[PM_SVCTAG], &f[PM_FLAGS], &f[PM_IDENTITY]}) {
        append_escaped(out, *v);
        out += ':';
    }
    for (size_t i = PM_DEVICE; i < PM_NFIELDS; ++i) {
        append_escaped(out, f[i]);
        out += ':';
    }
    out += '#';
    out += svc.comment;
}

// A value the tables can hold: no line breaks anywhere, known flag
// letters, numbers where numbers belong.
using R = port_service_record;
constexpr char *R::*ALL_FIELDS[] = {
    &R::pmtag_key, &R::svctag_key, &R::pmtag,     &R::pmtype,    &R::svctag,  &R::portflags,
    &R::identity,  &R::reserved1,  &R::reserved2, &R::reserved3, &R::device,  &R::ttyflags,
    &R::count,     &R::service,    &R::timeout,   &R::ttylabel,  &R::modules, &R::prompt,
    &R::dprompt,   &R::termtype,   &R::softcar,   &R::comment,   &R::port,
};
static_assert(sizeof ALL_FIELDS / sizeof ALL_FIELDS[0] == sizeof(R) / sizeof(char *));

bool valid_record(const port_service_record *rec, const Port &port) {
    for (char *R::*f : ALL_FIELDS)
        if (rec->*f && std::strpbrk(rec->*f, "\n\r")) return false;
    if (rec->pmtype && std::strcmp(rec->pmtype, "ttymon") != 0) return false;
    if (rec->device && port.device != rec->device) return false;
    if (!rec->service || rec->service[0] != '/') return false;
    if (rec->identity &&
        (!*rec->identity || rec->identity[0] == '-' ||
         !only_chars(rec->identity, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-")))
        return false;
    if (rec->softcar && *rec->softcar && std::strcmp(rec->softcar, "y") && std::strcmp(rec->softcar, "n"))
        return false;
    return only_chars(rec->portflags, "ux") && only_chars(rec->ttyflags, "bchI") && digits(rec->count) &&
           digits(rec->timeout) &&
           only_chars(rec->modules, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_,");
}

// Whether LABEL names an entry of /etc/ttydefs.
bool ttylabel_known(const char *label) {
    if (!label || !*label) return false;
    Table defs;
    if (read_table(TTYDEFS_PATH, 0, defs)) return false;
    for (const Line &l : defs.lines) {
        size_t b = l.raw.find_first_not_of(" \t");
        if (b == std::string::npos || l.raw[b] == '#') continue;
        size_t e = l.raw.find(':', b);
        std::string name = l.raw.substr(b, e == std::string::npos ? std::string::npos : e - b);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (name == label) return true;
    }
    return false;
}

// The service of the port that REC names, by its tags, by its keys, or
// else by the port's device.
int locate(const port_service_record *rec, const Table &sac, bool tags_first, Location &loc) {
    if (tags_first)
        if (int r = find_by_tag(rec->pmtag, rec->svctag, loc); r || loc.found) return r;
    if (int r = find_by_tag(rec->pmtag_key, rec->svctag_key, loc); r || loc.found) return r;
    Port port;
    dev_t rdev;
    if (!find_port(rec->port, port, rdev)) return 0;
    return find_by_device(sac, port.device, loc);
}

int set_state(const port_service_record *rec, bool enable) {
    if (!rec) return SP_INVALID;
    SafLock lock;
    if (lock.acquire(false)) return errno == ENOENT ? SP_NOSERVICE : SP_PMTAB;
    Table sac;
    if (read_table(SACTAB_PATH, SAC_NFIELDS, sac)) return SP_PMCHECK;
    Location loc;
    if (int r = locate(rec, sac, true, loc)) return r;
    if (!loc.found) return SP_NOSERVICE;
    Line &svc = loc.entry();
    std::string &flags = svc.fields[PM_FLAGS];
    bool disabled = flags.find('x') != std::string::npos;
    if (enable && disabled) std::erase(flags, 'x');
    if (!enable && !disabled) flags += 'x';
    if (enable == disabled) {
        svc.raw = format_line(svc.fields, svc.comment, true);
        if (write_table(pmtab_path(loc.pmtag), loc.table)) return SP_PMTAB;
    }
    if (enable)
        if (Line *m = find_monitor(sac, loc.pmtag)) return enable_monitor(sac, *m);
    return SP_OK;
}

}  // namespace

int modify_modem(const port_service_record *rec) {
    if (!rec) return SP_INVALID;
    Port port;
    dev_t rdev;
    if (!find_port(rec->port, port, rdev)) return SP_INVALID;
    if (is_console(rdev)) return SP_CONSOLE;
    if (!valid_tag(rec->pmtag) || !valid_tag(rec->svctag) || !valid_record(rec, port)) return SP_INVALID;
    if (!ttylabel_known(rec->ttylabel)) return SP_TTYLABEL;

    SafLock lock;
    if (lock.acquire(true)) return SP_SACTAB;
    Table sac;
    bool no_sactab;
    if (read_table(SACTAB_PATH, SAC_NFIELDS, sac, &no_sactab)) return SP_PMCHECK;

    // The service this record replaces, if the port has one.
    Location old;
    if (int r = find_by_tag(rec->pmtag_key, rec->svctag_key, old)) return r;
    if (old.found && old.entry().fields[PM_DEVICE] != port.device) old.found = false;
    if (!old.found)
        if (int r = find_by_device(sac, port.device, old)) return r;
    const Line *prev = old.found ? &old.entry() : nullptr;

    // The fields these methods leave null keep what the service had.
    auto kept = [&](const char *v, int field, const char *dflt) -> std::string {
        return v ? v : prev ? prev->fields[field] : dflt;
    };
    Line svc;
    svc.entry = true;
    svc.fields = {rec->svctag,
                  or_default(rec->portflags, ""),
                  or_default(rec->identity, "root"),
                  kept(rec->reserved1, PM_RES1, "reserved"),
                  kept(rec->reserved2, PM_RES2, "reserved"),
                  kept(rec->reserved3, PM_RES3, "reserved"),
                  port.device,
                  or_default(rec->ttyflags, ""),
                  kept(rec->count, PM_COUNT, ""),
                  rec->service,
                  or_default(rec->timeout, ""),
                  rec->ttylabel,
                  or_default(rec->modules, ""),
                  or_default(rec->prompt, ""),
                  kept(rec->dprompt, PM_DPROMPT, ""),
                  or_default(rec->termtype, ""),
                  or_default(rec->softcar, "n")};
    svc.comment = or_default(rec->comment, "");
    svc.raw = format_line(svc.fields, svc.comment, true);

    // The monitor to hold it, and its table.
    std::string pmtag = rec->pmtag;
    Line *mon = find_monitor(sac, pmtag);
    if (mon && mon->fields[SAC_TYPE] != "ttymon") return SP_INVALID;
    bool same = old.found && old.pmtag == pmtag;
    Table other;
    Table &target = same ? old.table : other;
    bool no_pmtab = false;
    if (!same && read_table(pmtab_path(pmtag).c_str(), PM_NFIELDS, target, &no_pmtab)) return SP_PMTAB;
    for (size_t i = 0; i < target.lines.size(); ++i) {
        const Line &l = target.lines[i];
        if (l.entry && l.fields[PM_SVCTAG] == rec->svctag && !(same && i == old.line)) return SP_INVALID;
    }
    std::string listed;
    listing_line(pmtag, "ttymon", svc, listed);
    if (listed.size() >= SP_LINE_SIZE) return SP_INVALID;

    // Nothing was changed so far. The monitor's directory is made also for
    // a monitor of the table that has none yet.
    std::string dir = std::string(SAF_DIR) + "/" + pmtag;
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return mon ? SP_PMTAB : SP_SACTAB;
    if (!mon) {
        if (no_sactab) sac.lines.push_back(new_table_header());
        Line m;
        m.entry = true;
        m.fields = {pmtag, "ttymon", "", "0", TTYMON_CMD};
        m.raw = format_line(m.fields, "", false);
        sac.lines.push_back(std::move(m));
        if (write_table(SACTAB_PATH, sac)) return SP_SACTAB;
    } else if (int r = enable_monitor(sac, *mon)) {
        return r;
    }
    if (same) {
        target.lines[old.line] = std::move(svc);
        return write_table(pmtab_path(pmtag), target) ? SP_PMTAB : SP_OK;
    }
    if (no_pmtab) target.lines.push_back(new_table_header());
    target.lines.push_back(std::move(svc));
    if (write_table(pmtab_path(pmtag), target)) return SP_PMTAB;
    // The service moved to another monitor: written there first, so that a
    // failure here leaves it twice rather than nowhere.
    if (old.found) {
        old.table.lines.erase(old.table.lines.begin() + static_cast<long>(old.line));
        if (write_table(pmtab_path(old.pmtag), old.table)) return SP_PMTAB;
    }
    return SP_OK;
}

int enable_modem(const port_service_record *rec) { return set_state(rec, true); }

int disable_modem(const port_service_record *rec) { return set_state(rec, false); }

int detach_modem_port(const char *pmtag, const char *svctag) {
    if (!valid_tag(pmtag) || !valid_tag(svctag)) return SP_NOSERVICE;
    SafLock lock;
    if (lock.acquire(false)) return errno == ENOENT ? SP_NOSERVICE : SP_PMTAB;
    Location loc;
    if (int r = find_by_tag(pmtag, svctag, loc)) return r;
    if (!loc.found) return SP_NOSERVICE;
    loc.table.lines.erase(loc.table.lines.begin() + static_cast<long>(loc.line));
    return write_table(pmtab_path(loc.pmtag), loc.table) ? SP_PMTAB : SP_OK;
}

namespace {

// The array of port entries is mapped and filled with pages at once, in
// huge pages where the system gives them: thousands of entries would
// otherwise cost a page fault for every second one.
constexpr size_t HUGE_PAGE = 2u << 20;

size_t entries_span(size_t count, bool *huge) {
    size_t bytes = (count ? count : 1) * sizeof(port_list_entry);
    *huge = bytes >= HUGE_PAGE / 2;
    size_t unit = *huge ? HUGE_PAGE : static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + unit - 1) / unit * unit;
}

port_list_entry *map_entries(size_t count) {
    bool huge;
    size_t span = entries_span(count, &huge);
    size_t extra = huge ? HUGE_PAGE : 0;
    void *p = ::mmap(nullptr, span + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char *base = static_cast<char *>(p);
    if (huge) {
        // Aligned to a huge page, the rest given back.
        uintptr_t a = (reinterpret_cast<uintptr_t>(base) + HUGE_PAGE - 1) & ~(uintptr_t)(HUGE_PAGE - 1);
        char *aligned = reinterpret_cast<char *>(a);
        if (aligned > base) ::munmap(base, static_cast<size_t>(aligned - base));
        if (size_t tail = static_cast<size_t>(base + span + extra - (aligned + span)))
            ::munmap(aligned + span, tail);
        base = aligned;
        ::madvise(base, span, MADV_HUGEPAGE);
    }
#ifdef MADV_POPULATE_WRITE
    ::madvise(base, span, MADV_POPULATE_WRITE);
#endif
    return reinterpret_cast<port_list_entry *>(base);
}

void copy_cut(char *dst, size_t size, const std::string &src) {
    // A line written by hand may be longer than an entry holds: it is cut,
    // but never inside an escaped character.
    size_t n = std::min(src.size(), size - 1);
    if (n < src.size()) {
        size_t bs = 0;
        while (bs < n && src[n - 1 - bs] == '\\') ++bs;
        if (bs % 2) --n;
    }
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

}  // namespace

void free_modem_ports(port_list_entry *entries, int count) {
    if (!entries) return;
    bool huge;
    ::munmap(entries, entries_span(count > 0 ? static_cast<size_t>(count) : 0, &huge));
}

int enum_modem_ports(port_list_entry **entries, int flags) {
    if (!entries || flags != 0) {
        errno = EINVAL;
        return -1;
    }
    *entries = nullptr;
    std::vector<std::string> ports;
    std::string dir;
    if (int err = list_ports(ports, dir)) {
        errno = err;
        return -1;
    }
    Table sac;
    if (read_table(SACTAB_PATH, SAC_NFIELDS, sac)) return SP_PMCHECK;
    port_list_entry *out = map_entries(ports.size());
    if (!out) return -1;
    // Services name their port by its device path: the directory, a "/"
    // and the port's name.
    std::unordered_map<std::string_view, size_t> by_name;
    for (size_t i = 0; i < ports.size(); ++i) {
        copy_cut(out[i].port, SP_PORT_SIZE, ports[i]);
        by_name.emplace(ports[i], i);
    }
    dir += '/';
    auto port_of = [&](const std::string &device) {
        if (device.compare(0, dir.size(), dir) != 0) return by_name.end();
        return by_name.find(std::string_view(device).substr(dir.size()));
    };
    // Each port gets the first service on its device, monitors taken in
    // their table's order.
    Line svc;
    std::string listed;
    for (const Line &m : sac.lines) {
        if (!m.entry || !valid_tag(m.fields[SAC_TAG].c_str())) continue;
        int err = read_lines(pmtab_path(m.fields[SAC_TAG]).c_str(), [&](std::string_view line) {
            if (!parse_line(line, PM_NFIELDS, svc)) return;
            auto it = port_of(svc.fields[PM_DEVICE]);
            if (it == by_name.end() || out[it->second].pmadm[0]) return;
            listing_line(m.fields[SAC_TAG], m.fields[SAC_TYPE], svc, listed);
            copy_cut(out[it->second].pmadm, SP_LINE_SIZE, listed);
        });
        if (err) {
            free_modem_ports(out, static_cast<int>(ports.size()));
            return SP_PMTAB;
        }
    }
    *entries = out;
    return static_cast<int>(ports.size());
}
