// Boot service daemons: finding, starting and configuring them.
#pragma once

#include <string>
#include <sys/types.h>

#include "hostcfg_client.h"  // TFTPBOOT_DIR

// Whether a process named NAME runs (its command name, or the last part
// of its program path). 1: running, *PID set to the first found; 2: not.
int check_daemon(const char *name, pid_t *pid);

// Whether a RARP daemon serves interface IFNAME: one started for all
// interfaces ("-a"), for no named one, or for IFNAME. 1: served; 2: not.
int check_rarpd(const char *ifname);

// Starts PATH with ARG (null: none) as a daemon of its own session, with
// standard input, output and error on /dev/null, and waits up to 3 seconds
// for it to put itself in the background. 0: started (it went to the
// background successfully, or still runs); a positive error number when
// it cannot be run; START_EXITED - N when it exited with status N;
// START_KILLED - S when a signal S ended it.
enum { START_EXITED = -1000, START_KILLED = -2000 };
int start_daemon(const char *path, const char *arg);

// The text for a failed start: the system's text for the error number,
// "exited with status N", "killed by signal S", else the number itself.
std::string start_error_text(int result);

// Modes of modify_line_in_file.
enum { LINE_DISABLE = 1, LINE_ENABLE = 2 };

// Enables (uncomments) or disables (comments out) the first service line
// of FILE that names WORD as one of its fields or as the last part of a
// program path field; commented-out service lines count as "#" or "#<off>#"
// followed by a line of six fields or more. The file is rewritten whole.
// 0: changed; -17: the line is already as asked; otherwise an error
// number (ENOENT: no such line, or no such file).
int modify_line_in_file(const char *file, const char *word, int mode);

// Makes sure TFTPBOOT_DIR exists as a directory. 0, or the error number.
int make_tftpboot_dir(const char *method_id);
