#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "adm.h"
#include "hostcfg_nameservice.h"

namespace {

char *input_or(const char *name, const char *fallback) {
    adm_arg *a;
    const char *v = adm_args_geti(name, ADM_STRING, &a) == ADM_SUCCESS && a->valuep ? a->valuep : fallback;
    return ::strdup(v ? v : "");
}

void put(char **where, char *value) {
    if (where) *where = value;
}

// Splits "server:path"; without a colon the value is a path alone.
void server_path(char *value, char **server, char **path) {
    static char empty[] = "";
    char *colon = std::strchr(value, ':');
    if (!colon) {
        put(server, empty);
        put(path, value);
        return;
    }
    *colon = '\0';
    put(server, value);
    put(path, colon + 1);
}

}  // namespace

int get_db_strings(const char *, char **nameservice, char **unused, char **domain, char **db_hostname) {
    const char *env = std::getenv("_ADMIN_NAMESERVICE");
    char *ns = input_or("nameservice", env && *env ? env : "ufs");
    if (!*ns) {
        std::free(ns);
        ns = ::strdup("ufs");
    }
    put(nameservice, ns);
    put(unused, ::strdup(""));
    put(domain, input_or("domain", ""));
    put(db_hostname, input_or("db_hostname", ""));
    return 0;
}

int parse_bootparams_entry(char *text, char **root_value, char **root_server, char **swap_server,
                           char **root_path, char **swap_path, char **dump_path, char **dump_server,
                           char **install_server, char **client_type, char **swap_size, char **install_path,
                           char **domain, char **dump_size) {
    static char empty[] = "";
    for (char **p : {root_value, root_server, swap_server, root_path, swap_path, dump_path, dump_server,
                     install_server, client_type, swap_size, install_path, domain, dump_size})
        put(p, empty);
    if (!text) return -1;
    char *save = nullptr;
    for (char *word = strtok_r(text, " \t\n", &save); word; word = strtok_r(nullptr, " \t\n", &save)) {
        char *eq = std::strchr(word, '=');
        if (!eq || eq == word) return -1;
        *eq = '\0';
        char *value = eq + 1;
        if (std::strcmp(word, "root") == 0) {
            if (root_value) *root_value = ::strdup(value);
            server_path(value, root_server, root_path);
        } else if (std::strcmp(word, "swap") == 0) {
            server_path(value, swap_server, swap_path);
        } else if (std::strcmp(word, "dump") == 0) {
            server_path(value, dump_server, dump_path);
        } else if (std::strcmp(word, "install") == 0) {
            server_path(value, install_server, install_path);
        } else if (std::strcmp(word, "boottype") == 0) {
            char *colon = std::strchr(value, ':');
            put(client_type, colon ? colon + 1 : value);
        } else if (std::strcmp(word, "swapsize") == 0) {
            put(swap_size, value);
        } else if (std::strcmp(word, "dumpsize") == 0) {
            put(dump_size, value);
        } else if (std::strcmp(word, "domain") == 0) {
            put(domain, value);
        }
    }
    return 0;
}
