// The host-configuration library: the host's names, its boot-time
// configuration files, and (in later layers) interfaces, routes and daemons.
#pragma once

#include <cstddef>

// Take-effect mask: change the running system, the boot-time files, or both.
enum { TAKE_EFFECT_NOW = 1, TAKE_EFFECT_BOOT = 2 };

// Size of the current and permanent name buffers of the name operations.
constexpr size_t HOSTCFG_NAME_SIZE = 260;

// Boot-time files of the permanent names.
inline constexpr char NODENAME_DB[] = "/etc/hostname";
inline constexpr char DOMAINNAME_DB[] = "/etc/defaultdomain";

// Current and permanent node name. 0: both filled; negative: the running
// value could not be read (errno set); positive: the boot-time file could
// not be read, the result is the error number. A boot-time file that does
// not exist holds no permanent name: the permanent value is then empty.
int query_nodename(char (&curr)[HOSTCFG_NAME_SIZE], char (&perm)[HOSTCFG_NAME_SIZE]);
int query_domainname(char (&curr)[HOSTCFG_NAME_SIZE], char (&perm)[HOSTCFG_NAME_SIZE]);

// Sets the node name as MASK says: first the running system, then the
// boot-time file. 0: done; -1: the name is not acceptable (nothing changed);
// -2: the running system refused (errno set; nothing changed); other: the
// boot-time file could not be rewritten, the result is the error number.
int assign_nodename(const char *name, int mask);
int assign_domainname(const char *name, int mask);

// A node or domain name is acceptable when it is a host name of labels of
// letters, digits and inner hyphens, 1 to 63 bytes each, joined by single
// dots, at most 64 bytes in all.
bool acceptable_name(const char *name);

// Result of read_db and replace_db for a path that is neither a plain file
// nor a directory (a FIFO, a device, a socket); never an errno value.
constexpr int DB_NOT_REGULAR = 0x10000;

// The text of an error number of read_db or replace_db: the system's text,
// or "not a regular file" for DB_NOT_REGULAR.
const char *db_strerror(int err);

// The entry of a one-entry boot-time file: its first line that is neither
// blank nor a comment, without surrounding blanks, into BUF of SIZE bytes.
// 0: done (an empty file gives ""); otherwise the error number: ENOENT when
// the file does not exist, EOVERFLOW when the entry does not fit, EISDIR
// for a directory, DB_NOT_REGULAR for any other file that is not plain.
int read_db(const char *path, char *buf, size_t size);

// Replaces the file at PATH whole with CONTENTS and a final newline: the new
// text goes to a temporary file in the same directory, is flushed to disk
// and renamed over the old file, whose mode and owner it keeps (a new file
// gets mode 0644). 0: the file holds the new contents; otherwise the error
// number, and the old file is as it was. A PATH that is a symbolic link
// stays one: the file at the end of its chain of links is the one replaced
// (or created), with the temporary file beside it.
int replace_db(const char *path, const char *contents);
