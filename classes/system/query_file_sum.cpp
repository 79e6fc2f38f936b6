// query_file_sum: the checksum and block count of a file, as sum computes them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adm_command.h"
#include "adm_skel.h"

static const char METHOD[] = "query_file_sum";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    adm_arg *arg;
    int r = adm_args_geti("file", ADM_STRING, &arg);
    if (r != ADM_SUCCESS || !arg->valuep)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, METHOD, "file", std::to_string(r).c_str());
    const char *path = arg->valuep;

    // The System V algorithm (-s), with its 512-byte blocks, as the other
    // hosts of the network compute it; "--" keeps the path a path.
    const char *argv[] = {"sum", "-s", "--", path, nullptr};
    command_pipe cmd;
    if (int err = command_open(argv, false, &cmd))
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "sum failed", std::strerror(err));
    // Checksum, block count, then the file name, which is not used; each
    // value is kept to 19 characters.
    std::string words[2];
    char word[1024];
    for (std::string &w : words)
        if (std::fscanf(cmd.out, "%1023s", word) == 1)
            w.assign(word, std::min<size_t>(std::strlen(word), 19));
    command_close(&cmd);
    adm_args_set("checksum", ADM_STRING, words[0].size(), words[0].c_str());
    adm_args_set("blocks", ADM_STRING, words[1].size(), words[1].c_str());
    std::exit(0);
}
