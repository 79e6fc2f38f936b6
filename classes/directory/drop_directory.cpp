// drop_directory: removes a directory or file with all its contents.
#include "dir_util.h"

int main(int, char **argv) {
    const char *method = dir_method_name(argv[0]);
    const char *path = dir_required(method, "directory");
    const char *uid = dir_required(method, "uid");
    dir_owner_check(method, path, uid);
    // "--" keeps a path that starts with "-" from being read as options.
    if (do_cmd({"/bin/rm", "-r", "--", path}) != 0)
        dir_fail(15, ADM_CLEAN, "%1$s: Could not remove directory or file '%2$s'", method, path);
    return 0;
}
