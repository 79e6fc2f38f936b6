// make_directory: creates a directory with its missing parents, gives it an
// owner, a group and a mode, and can fill it from a skeleton directory.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dir_util.h"

static const char METHOD[] = "make_directory";

int main() {
    const char *directory = dir_required(METHOD, "directory");
    const char *uid_text = dir_required(METHOD, "uid");
    const char *gid_text = dir_required(METHOD, "gid");
    const char *mode_text = dir_required(METHOD, "mode");
    const char *skelpath = dir_optional("skelpath");
    const char *copy_perms = dir_optional("copy_perms");
    if (!skelpath) skelpath = "";
    if (!copy_perms) copy_perms = "false";

    // An id or mode that is not a number would otherwise become 0: root's,
    // or no access at all.
    long uid, gid;
    mode_t mode;
    if (!dir_parse_id(uid_text, false, uid))
        dir_fail(DIR_INVALID, ADM_CLEAN, MSG_INVALID, METHOD, uid_text, "uid");
    if (!dir_parse_id(gid_text, false, gid))
        dir_fail(DIR_INVALID, ADM_CLEAN, MSG_INVALID, METHOD, gid_text, "gid");
    if (!dir_parse_mode(mode_text, mode))
        dir_fail(DIR_INVALID, ADM_CLEAN, MSG_INVALID, METHOD, mode_text, "mode");

    // Parents made before the directory itself failed leave the host changed.
    std::string parent = directory;
    parent.erase(parent.find_last_of('/') == std::string::npos ? 0 : parent.find_last_of('/'));
    struct stat st;
    bool had_parent = parent.empty() || ::stat(parent.c_str(), &st) == 0;
    int r = mkdir_path(directory);
    if (r == -17) dir_fail(12, ADM_CLEAN, "%1$s: '%2$s' already exists", METHOD, directory);
    if (r != 0)
        dir_fail(10, !had_parent && ::stat(parent.c_str(), &st) == 0 ? ADM_PARTIAL : ADM_CLEAN,
                 "%1$s: '%2$s' could not be created", METHOD, directory);

    // From here on the directory exists, so a failure leaves the host
    // changed.
    if (::chown(directory, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0)
        dir_fail(13, ADM_PARTIAL, "%1$s: Could not change ownership of '%2$s': '%3$s'", METHOD, directory,
                 std::strerror(errno));

    if (*skelpath && copy_files(directory, skelpath, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0)
        dir_fail(11, ADM_PARTIAL, "%1$s: Could not copy file(s) from '%2$s' to '%3$s' because: '%4$s'",
                 METHOD, skelpath, directory, dirs::error.c_str());

    if (std::strcmp(copy_perms, "true") == 0 && ::stat(skelpath, &st) == 0) mode = st.st_mode & 0777;

    if (::chmod(directory, mode) != 0)
        dir_fail(14, ADM_PARTIAL, "%1$s: Could not change access permission mode of '%2$s': '%3$s'", METHOD,
                 directory, std::strerror(errno));
    return 0;
}
