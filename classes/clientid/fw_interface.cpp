/*
 * Stands between the install-style methods and the adm argument calls. Arguments come in by name
 * through fw_req_arg, or in order through fw_next_argname followed by fw_next_argvalue, which
 * share one pending value. Outputs go out through fw_stringarg_set, with fw_endrow closing a row.
 * Each kind of failure has a function that picks an error code and a translated message and hands
 * both to fw_fail, the one way out for errors.
 */
#include "fw_interface.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

#include "adm_skel.h"

namespace {

// The value belonging to the name fw_next_argname returned last. It is a borrowed pointer, not a
// copy, and is cleared once read.
const char *next_value = nullptr;

}  // namespace

// Declared as never returning, so it depends on adm_vfail ending the process; coming back from
// there would be undefined behaviour.
void fw_fail(int code, int partial, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    adm_vfail(partial ? ADM_PARTIAL : ADM_CLEAN, code, format, ap);
}

// Logging is optional: with METHOD_LOG unset, empty or impossible to open, the method carries on
// without a word.
void fw_init(int argc, char **argv) {
    const char *log = std::getenv("METHOD_LOG");
    if (!log || !*log) return;
    // Mode "a" keeps the lines of earlier runs, and "e" closes the file on exec, so a program
    // started meanwhile does not inherit it.
    FILE *f = std::fopen(log, "ae");
    if (!f) return;
    for (int i = 0; i < argc; ++i) std::fprintf(f, "%s%s\n", i ? "\t" : "", argv[i] ? argv[i] : "");
    std::fclose(f);
}

// An argument that is present but has a null value counts as missing, while an empty string
// passes. A call also drops the value kept by fw_next_argname, so read that one first.
const char *fw_req_arg(const char *method, const char *name) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep) fw_reqpar_fail(method, name);
    next_value = nullptr;
    return arg->valuep;
}

const char *fw_next_argname(void) {
    adm_arg *arg;
    // Cleared before the fetch, so that after the last argument fw_next_argvalue gives null and
    // not the value of an earlier one.
    next_value = nullptr;
    if (adm_args_nexti(ADM_STRING, &arg) != ADM_SUCCESS) return nullptr;
    next_value = arg->valuep;
    return arg->name;
}

// Hands the value out once; a second call without a new fw_next_argname returns null, the same as
// for an argument without a value.
const char *fw_next_argvalue(void) {
    const char *v = next_value;
    next_value = nullptr;
    return v;
}

// The length leaves out the terminator: "abc" is passed with 3. A null value goes on as null with
// length 0, since strlen must not see it.
int fw_stringarg_set(const char *name, const char *value) {
    return adm_args_set(name, ADM_STRING, value ? std::strlen(value) : 0, value);
}

int fw_endrow(void) { return adm_args_markr(); }

void fw_reqpar_fail(const char *method, const char *param) {
    fw_fail(6, 0, gettext("Method %s: Missing parameter -%s-"), method, param);
}

// The message names the value before the parameter, so the two are passed in the reverse of this
// function's own order.
void fw_badval_fail(const char *method, const char *param, const char *value) {
    fw_fail(7, 0, gettext("In method %s, %s is not a valid value for parameter -%s-"), method, value, param);
}

// The unnamed argument, what the directory is for, is accepted but does not appear in the message.
void fw_baddir_fail(const char *method, const char *, const char *dir, int partial) {
    fw_fail(1, partial, gettext("Method %s: Cannot find required directory: %s"), method, dir);
}

void fw_absdir_fail(const char *method, const char *dir, int partial) {
    fw_fail(10, partial, gettext("Method %s: Directory name must begin with \"/\": %s"), method, dir);
}

void fw_cantwrite_fail(const char *method, const char *, const char *dir) {
    fw_fail(5, 0, gettext("Method %s: Cannot write in directory: %s"), method, dir);
}

void fw_badfile_fail(const char *method, const char *, const char *file) {
    fw_fail(2, 0, gettext("Method %s: Cannot find required file: %s"), method, file);
}

void fw_noentry_fail(const char *method, const char *entry, const char *kind, const char *file) {
    fw_fail(4, 0, gettext("Method %s: Missing %s entry in %s file: %s"), method, entry, kind, file);
}

void fw_badentry_fail(const char *method, const char *entry, const char *kind, const char *file) {
    fw_fail(3, 0, gettext("Method %s: Invalid %s entry in %s file: %s"), method, entry, kind, file);
}

void fw_nomem_fail(const char *method) {
    fw_fail(8, 0, gettext("Method %s: unable to allocate memory"), method);
}

// Partial is fixed at 1, in line with the message, which says that files may have been installed.
void fw_partinstall_fail(const char *method, const char *dir) {
    fw_fail(9, 1, gettext("Method %s: installation failed into %s; some files may have been installed"),
            method, dir);
}

void fw_cmdrun_fail(const char *method, const char *program, int partial) {
    fw_fail(12, partial, gettext("Method %s: Error detected by program \"%s\""), method, program);
}

void fw_cmdexec_fail(const char *method, const char *program, int partial) {
    fw_fail(11, partial, gettext("Method %s: Error encountered trying to start program \"%s\""), method,
            program);
}

void fw_badpart_fail(const char *method, const char *operation, int number) {
    if (number < 0)
        fw_fail(13, 0, gettext("Method %s: Invalid partition number %d specified for operation \"%s\""),
                method, number, operation);
    fw_fail(14, 0, gettext("Method %s: No partition was specified for operation \"%s\""), method, operation);
}

void fw_reqarch_fail(const char *method, const char *isa, const char *imp, const char *prod,
                     const char *version) {
    fw_fail(15, 0, gettext("Method %s: Architecture/OS combination (%s/%s/%s/%s) not supported"), method, isa,
            imp, prod, version);
}

void fw_noarch_fail(const char *method) {
    fw_fail(29, 0, gettext("Method %s: No supported architectures found"), method);
}

// The message joins dir and file with nothing between them, so dir must bring its own slash: "/a/"
// and "b" read as "/a/b".
void fw_cp_fail(const char *method, const char *dir, const char *file, int status) {
    fw_fail(20, 1, gettext("Method %s: cp of file %s%s failed, status = %d"), method, dir, file, status);
}

// The text goes in through %s, so a percent sign in it is printed and not taken as a format.
void fw_syscall_fail(const char *method, const char *text, int partial) {
    fw_fail(18, partial, gettext("Method %s: %s"), method, text);
}

void fw_killed(const char *method, int partial) {
    fw_fail(19, partial, gettext("Method %s: Killed"), method);
}
