// The steps every method shares: its id in messages, fetching required
// arguments, the takeeffect convention, catalogue errors and cleanliness.
// The fail helpers record the error and end the method with status 1.
#pragma once

#include <cstdarg>

#include "adm.h"

// A message table and the gettext domain of the same name.
struct adm_catalog {
    const char *domain;
    const char *const *table;
    int count;
};

extern const adm_catalog adm_system_catalog;       // system_msgs
extern const adm_catalog adm_base_system_catalog;  // base_system_msgs
extern const adm_catalog adm_printer_catalog;      // printer_msgs

// Message numbers the classes share.
enum {
    ADM_MSG_MISSING = 1,   // (method, argument name)
    ADM_MSG_FAILED = 3,    // (method, failing call, system error text)
    ADM_MSG_INVALID = 10,  // (method, value, argument name)
    ADM_MSG_METHOD = 20,   // (method, method run, its error text); system_msgs
};

// "HOST.METHOD", or METHOD alone when the host name cannot be read. The
// text lives until the next call.
const char *adm_method_id(const char *method);

// Text N of CAT in the current locale's translation, if there is one.
const char *adm_cat_text(const adm_catalog *cat, int n);

// Records error N of CAT with its arguments and cleanliness CLEANUP (0:
// none) without ending the method: for a failure that is still reported
// as a warning, or one whose method goes on before it ends.
void adm_cat_note(const adm_catalog *cat, int cleanup, int n, ...);

// Records error CODE with the printf-style FORMAT (the classes that carry
// their English formats inline) and its arguments, and cleanliness CLEANUP
// (0: leave what was recorded before), then exits with status 1.
[[noreturn]] void adm_vfail(int cleanup, int code, const char *format, va_list ap);

// Records error N of CAT with its arguments and cleanliness CLEANUP (0:
// none), then exits with status 1.
[[noreturn]] void adm_cat_fail(const adm_catalog *cat, int cleanup, int n, ...);

// The value of argument NAME; an argument that is absent, or given without
// a value, ends the method with message 1 of CAT (WHO, NAME), cleanliness 1.
const char *adm_required_arg(const adm_catalog *cat, const char *who, const char *name);

// The mask of the required argument "takeeffect": "nowonly" 1, "bootonly"
// 2, "nowandboot" 3, compared exactly. Absent: message 1; any other value,
// the empty one included: message 10 (WHO, value, "takeeffect"); both with
// cleanliness 1.
int adm_takeeffect(const adm_catalog *cat, const char *who);

// Cleanliness after the boot-time file failed to change under MASK: the
// host is unchanged when only the boot-time file was to change, else the
// running system was changed already.
int adm_boot_failure_cleanup(int mask);
