// What the database methods share: their arguments and messages, and
// reading the host's own tables.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Tables of the local files ("ufs") name service.
inline constexpr char HOSTS_TABLE[] = "/etc/hosts";
inline constexpr char ETHERS_TABLE[] = "/etc/ethers";
inline constexpr char TIMEZONE_TABLE[] = "/etc/timezone";
inline constexpr char BOOTPARAMS_TABLE[] = "/etc/bootparams";

// One entry of a table: its fields, and the comment after "#" (without
// the "#" and surrounding blanks).
struct TableEntry {
    std::vector<std::string> fields;
    std::string comment;
};

// Calls VISIT for each entry of the table at PATH, in order, until it
// returns true. A missing table is an empty one. Lines ending in a backslash run on into the next. 0, or the
// error number when the table cannot be read.
int scan_table(const char *path, const std::function<bool(const TableEntry &)> &visit);

// The value of input NAME: the last one given when it is given more than
// once (a caller may add a better value after the first), null when absent.
const char *db_arg(const char *name);

// True when the lookup is in the host's own tables: name service "ufs",
// or none given.
bool local_tables(const char *nameservice);

// Sets output NAME.
void db_set(const char *name, const std::string &value);

// Ends the method with status 0 and searchresult "notfound".
[[noreturn]] void db_not_found();

// Failures, with cleanliness 1 and exit status 1.
[[noreturn]] void db_missing(const char *method, const char *argument);
[[noreturn]] void db_unreadable(const char *method, const char *table, int err);
[[noreturn]] void db_no_lookup(const char *method, const char *nameservice, const char *table);

bool same_name(const std::string &a, const char *b);
