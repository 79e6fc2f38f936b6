// The service tables and service area names shared by the listing and the
// modification code of the install library.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace install {

struct TableLine {
    std::string prod, version, isa;
    std::vector<std::string> archs, locales;
    std::vector<std::pair<std::string, std::string>> metaclusters;
};

// Reads the table at PATH. 0: done (a missing file is an empty table only
// when MISSING_OK); otherwise the install error code, with TEXT saying why.
int read_table(const std::string &path, bool missing_ok, std::vector<TableLine> &out, std::string &text);

// The table's text, one line per entry, as read_table reads it.
std::string format_table(const std::vector<TableLine> &lines);

bool valid_product(const std::string &s);
bool valid_version(const std::string &s);
bool valid_arch(const std::string &s);

// "I.P_V", the service area name, and "I.M.P_V", a root area name.
std::string area_name(const std::string &isa, const std::string &prod, const std::string &version);
std::string root_name(const std::string &isa, const std::string &arch, const std::string &prod,
                      const std::string &version);
bool parse_area_name(const std::string &name, std::string &isa, std::string &prod, std::string &version);
bool parse_root_name(const std::string &name, std::string &isa, std::string &arch, std::string &prod,
                     std::string &version);

// The entries of directory DIR that are directories, sorted. 0: done (a
// missing DIR has none); otherwise the error number.
int subdirectories(const std::string &dir, std::vector<std::string> &out);

char *dup(const std::string &s);

}  // namespace install
