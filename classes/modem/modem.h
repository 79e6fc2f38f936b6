// What the modem methods share: their inline messages and the way they end.
#pragma once

#include <cstdarg>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "adm_skel.h"

inline constexpr char MSG_MISSING[] = "%1$s: Missing parameter '%2$s'";
inline constexpr char MSG_INVALID[] = "%1$s: '%2$s' is not a valid value for parameter '%3$s'";
inline constexpr char EMPTY_SHOWN[] = "\"\"";

// Records error CODE; the cleanliness was recorded at start-up.
[[noreturn]] __attribute__((format(printf, 2, 3))) inline void modem_fail(int code, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    adm_vfail(0, code, format, ap);
}

// Starts the method: every failure leaves the host unchanged.
inline void modem_start() {
    adm_init();
    adm_err_cleanup(0, ADM_CLEAN);
}

// Closes standard output and error. /dev/null then holds both numbers, so
// that no table opened later can become one of them.
inline void modem_close_std() {
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (fd != STDOUT_FILENO) ::dup2(fd, STDOUT_FILENO);
    if (fd != STDERR_FILENO) ::dup2(fd, STDERR_FILENO);
    if (fd > STDERR_FILENO) ::close(fd);
}
