// sysinfo: the host's identity strings by command number.
#pragma once

enum {
    SI_SYSNAME = 1,       // operating system name
    SI_HOSTNAME = 2,      // node name
    SI_RELEASE = 3,       // operating system release
    SI_VERSION = 4,       // operating system version
    SI_MACHINE = 5,       // hardware class
    SI_ARCHITECTURE = 6,  // instruction set
    SI_HW_SERIAL = 7,     // host id, as a decimal number
    SI_HW_PROVIDER = 8,   // hardware manufacturer
    SI_SRPC_DOMAIN = 9,   // domain name
};

// Copies the value for COMMAND into BUF (at most COUNT bytes, cut and
// NUL-terminated when longer) and returns the size the whole value needs,
// terminator included; -1 with errno set on failure (EINVAL for an unknown
// command or a null buffer with a non-zero count).
long sysinfo(int command, char *buf, long count);
