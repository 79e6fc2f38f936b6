// The name-service switch file.
#pragma once

inline constexpr char SWITCH_FILE[] = "/etc/nsswitch.conf";

// Makes SWITCH_FILE a copy of the template at TEMPLATE_PATH. The old
// contents are first saved to a temporary file, the template is written to
// a work file beside the switch file, the saved copy is removed, and the
// work file is renamed over the switch file: that rename is the only
// change, so on every failure the switch file is as it was. The new file
// keeps the old one's mode and owner (0644 for a new one).
// 0: done; otherwise, with errno set: -1 the switch file cannot be read;
// -2 the temporary file cannot be created; -3 the copy cannot be written
// to it; -4 the template cannot be read; -5 the work file cannot be
// created; -6 it cannot be written; -7 it cannot be flushed and closed;
// -8 it cannot be renamed over the switch file; -9 the temporary file
// cannot be removed.
int install_switch_template(const char *template_path);
