// change_directory_attrs: changes the mode, owner, group and name of an
// existing directory or file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "dir_util.h"

static const char MSG_OWNERSHIP[] = "%1$s: Could not change ownership of '%2$s': '%3$s'";

// All arguments are fetched and parsed, and the owner checked, before the first change, so a
// refused value leaves the path as it was.
int main(int, char **argv) {
    const char *method = dir_method_name(argv[0]);
    const char *path = dir_required(method, "directory");
    const char *mode_text = dir_required(method, "mode");
    const char *new_name = dir_optional("rename");
    const char *owner_text = dir_optional("chown");
    const char *group_text = dir_optional("chgrp");
    const char *uid = dir_required(method, "uid");

    // Ids and modes that are not numbers are refused rather than read as 0.
    mode_t mode;
    // -1 tells chown to leave that id alone, so an absent "chown" or "chgrp" argument changes
    // nothing.
    long owner = -1, group = -1;
    if (!dir_parse_mode(mode_text, mode))
        dir_fail(DIR_INVALID, ADM_CLEAN, MSG_INVALID, method, mode_text, "mode");
    if (owner_text && !dir_parse_id(owner_text, true, owner))
        dir_fail(DIR_INVALID, ADM_CLEAN, MSG_INVALID, method, owner_text, "chown");
    if (group_text && !dir_parse_id(group_text, true, group))
        dir_fail(DIR_INVALID, ADM_CLEAN, MSG_INVALID, method, group_text, "chgrp");

    dir_owner_check(method, path, uid);

    // This is the first change, so its failure is still ADM_CLEAN. Once it has succeeded, the
    // later failures report ADM_PARTIAL.
    if (::chmod(path, mode) != 0)
        dir_fail(14, ADM_CLEAN, "%1$s: Could not change access permission mode of '%2$s': '%3$s'", method,
                 path, std::strerror(errno));
    if (::chown(path, static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0)
        dir_fail(13, ADM_PARTIAL, MSG_OWNERSHIP, method, path, std::strerror(errno));
    // The rename comes last because the steps above still reach the object by its old path.
    if (new_name && std::rename(path, new_name) != 0)
        dir_fail(13, ADM_PARTIAL, MSG_OWNERSHIP, method, path, std::strerror(errno));
    return 0;
}
