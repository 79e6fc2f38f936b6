// The argument shim of the install-style methods: fetching and setting
// arguments, logging the command line, and one operation per kind of
// failure. Every fw_..._fail records its error (first argument the method
// name), sets the cleanliness and ends the process with status 1; where it
// takes PARTIAL, non-zero means the host was partly changed.
#pragma once

// Appends the command line to the file METHOD_LOG names, when it is set and
// the file can be opened for appending: the program path on one line, then
// each further argument on a line of its own after a tab.
void fw_init(int argc, char **argv);

// The value of the required argument NAME; absent or without a value:
// fw_reqpar_fail(METHOD, NAME).
const char *fw_req_arg(const char *method, const char *name);

// The name of the next argument in order (null when there is none); its
// value is kept for one fw_next_argvalue.
const char *fw_next_argname(void);
const char *fw_next_argvalue(void);

// Sets a string output; ends the output row.
int fw_stringarg_set(const char *name, const char *value);
int fw_endrow(void);

// Records error CODE with FORMAT (translated by the caller) and its
// arguments, sets the cleanliness and ends the process with status 1.
[[noreturn]] void fw_fail(int code, int partial, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

[[noreturn]] void fw_reqpar_fail(const char *method, const char *param);
[[noreturn]] void fw_badval_fail(const char *method, const char *param, const char *value);
[[noreturn]] void fw_baddir_fail(const char *method, const char *what, const char *dir, int partial);
[[noreturn]] void fw_absdir_fail(const char *method, const char *dir, int partial);
[[noreturn]] void fw_cantwrite_fail(const char *method, const char *what, const char *dir);
[[noreturn]] void fw_badfile_fail(const char *method, const char *what, const char *file);
[[noreturn]] void fw_noentry_fail(const char *method, const char *entry, const char *kind, const char *file);
[[noreturn]] void fw_badentry_fail(const char *method, const char *entry, const char *kind, const char *file);
[[noreturn]] void fw_nomem_fail(const char *method);
[[noreturn]] void fw_partinstall_fail(const char *method, const char *dir);
[[noreturn]] void fw_cmdrun_fail(const char *method, const char *program, int partial);
[[noreturn]] void fw_cmdexec_fail(const char *method, const char *program, int partial);
[[noreturn]] void fw_badpart_fail(const char *method, const char *operation, int number);
[[noreturn]] void fw_reqarch_fail(const char *method, const char *isa, const char *imp, const char *prod,
                                  const char *version);
[[noreturn]] void fw_noarch_fail(const char *method);
[[noreturn]] void fw_cp_fail(const char *method, const char *dir, const char *file, int status);
[[noreturn]] void fw_syscall_fail(const char *method, const char *text, int partial);
[[noreturn]] void fw_killed(const char *method, int partial);
