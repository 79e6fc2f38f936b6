// The release text kept in the ".comment" section of an ELF file, shared by
// the methods that report command and kernel releases.
#pragma once

#include <cstddef>
#include <string>

#include "adm_skel.h"

// Message numbers of the ELF readers.
enum {
    SYS_MSG_OPEN_FAILED = 39,  // (method, operation and path, system error text)
    SYS_MSG_ELF_VERSION = 65,  // (method)
};

// Opens PATH for reading. -1 with errno set when it cannot be opened.
int elf_release_open(const char *path);

// Error 39 for a file that could not be opened: the operation and the path
// as one argument, so that the system's error text has its own.
[[noreturn]] void elf_release_open_failed(const char *method, const char *path, int err);

// The release text of the ELF file open on FD: the strings of its first
// ".comment" section one per line, their "@(#)" markers blanked, leading
// white space skipped; empty when there is no such section. At most LIMIT
// bytes of the section are read (0: all of it). Failures end METHOD with
// its error and cleanliness 1, the file closed: 65 when the ELF library
// does not support its version, 3 ("read") when the section cannot be read
// whole, 3 (the ELF call) when the file is no ELF file the library can read.
std::string elf_release_text(const char *method, int fd, size_t limit);

// Checks that the ELF library supports its version (error 65 otherwise,
// FD closed first).
void elf_release_check_version(const char *method, int fd);

// The comment text of the section contents BUF of N bytes, made printable:
// each NUL a newline, each "@(#)" four blanks, the last byte cut off and
// leading white space skipped.
std::string elf_comment_text(const char *buf, size_t n);
