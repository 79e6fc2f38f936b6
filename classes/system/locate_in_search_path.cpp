// locate_in_search_path: every place along a search path where a file is found.
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "adm_skel.h"
#include "hostcfg_parse.h"

static const char METHOD[] = "locate_in_search_path";

static bool exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    const char *file = adm_required_arg(cat, METHOD, "file");
    const char *path = adm_required_arg(cat, METHOD, "path");
    const char *curr = adm_required_arg(cat, METHOD, "curr_path");

    if (file[0] == '/') {
        if (exists(file)) adm_args_set("full_path", ADM_STRING, std::string(file).size(), file);
        std::exit(0);
    }
    // An empty field of the path stands for the current directory. A
    // candidate is composed whole, whatever its length: the system's own
    // limit on path names decides whether it can exist.
    col_list *dirs = nullptr;
    if (parse_db_buffer(path, ":", nullptr, &dirs) != 0) {
        for (const col_list *d = dirs; d; d = d->next) {
            std::string candidate = std::string(d->text[0] ? d->text : curr) + "/" + file;
            if (exists(candidate)) {
                adm_args_set("full_path", ADM_STRING, candidate.size(), candidate.c_str());
                adm_args_markr();
            }
        }
    }
    std::exit(0);
}
