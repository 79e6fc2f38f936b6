// Inside the serial-port library: the text tables and the ports.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace sp {

// One line of a table. A line that is not an entry (blank, a comment, or
// one with the wrong number of fields) is written back exactly as read.
struct Line {
    std::string raw;
    bool entry = false;
    std::vector<std::string> fields;  // unescaped
    std::string comment;              // after the "#", as it is
};

struct Table {
    std::vector<Line> lines;
};

// Field counts and positions.
enum { SAC_TAG, SAC_TYPE, SAC_FLAGS, SAC_RCNT, SAC_COMMAND, SAC_NFIELDS };
enum {
    PM_SVCTAG,
    PM_FLAGS,
    PM_IDENTITY,
    PM_RES1,
    PM_RES2,
    PM_RES3,
    PM_DEVICE,
    PM_TTYFLAGS,
    PM_COUNT,
    PM_SERVICE,
    PM_TIMEOUT,
    PM_TTYLABEL,
    PM_MODULES,
    PM_PROMPT,
    PM_DPROMPT,
    PM_TERMTYPE,
    PM_SOFTCAR,
    PM_NFIELDS
};

// Splits LINE into its fields (N of them) and comment; false when it is not
// an entry of N fields.
bool parse_line(std::string_view line, size_t n, Line &out);

// The field with ":", "#" and "\" escaped, as a string or appended to S.
std::string escape(std::string_view field);
void append_escaped(std::string &s, std::string_view field);

// FIELDS joined by ":", each escaped, then a "#" and COMMENT. A service
// line has a ":" before the "#", a monitor line a tab.
std::string format_line(const std::vector<std::string> &fields, std::string_view comment, bool pmtab);

// Calls FN with each line of the file at PATH, without its newline. 0: read
// (a file that does not exist has no lines and sets MISSING); else the
// error number.
int read_lines(const char *path, const std::function<void(std::string_view)> &fn, bool *missing = nullptr);

// Reads the table at PATH of entries of N fields. 0: read (a file that
// does not exist is an empty table and sets MISSING); else the error number.
int read_table(const char *path, size_t n, Table &table, bool *missing = nullptr);

// Replaces the table at PATH whole. 0 or the error number.
int write_table(const std::string &path, const Table &table);

std::string pmtab_path(std::string_view pmtag);

// The port monitor and service tags the tables can hold: 1 to 14 letters,
// digits, "_", "-" or ".", and not "." or "..".
bool valid_tag(const char *tag);

// A serial port: its listed name, its device path and number.
struct Port {
    std::string name;
    std::string device;
};

// The names of the host's ports in name order, and the directory that
// holds their devices ("/dev/term" or "/dev"). 0 or the error number.
int list_ports(std::vector<std::string> &names, std::string &dir);

// The port called NAME; false when there is none.
bool find_port(const char *name, Port &port, dev_t &rdev);

// Whether the device number RDEV is the system console's device.
bool is_console(dev_t rdev);

}  // namespace sp
