#include <cstring>
#include <regex.h>
#include <string>

#include "hostcfg_client.h"

bool client_path_none(const char *path) {
    return !*path || std::strcmp(path, "-") == 0 || std::strcmp(path, "LOCAL") == 0;
}

bool client_path_ok(const char *path) {
    if (client_path_none(path)) return true;
    if (path[0] != '/') return false;
    // Parts are counted as the file system sees them: "//etc" and "/etc/"
    // name one directory, and "/export/.." names the root.
    int parts = 0;
    for (const char *p = path; *p;) {
        while (*p == '/') ++p;
        const char *e = std::strchr(p, '/');
        size_t n = e ? static_cast<size_t>(e - p) : std::strlen(p);
        if (n == 0) break;
        std::string part(p, n);
        if (part == "." || part == "..") return false;
        ++parts;
        p += n;
    }
    return parts >= 2;
}

bool in_install_image(const char *path) {
    static regex_t re;
    static bool compiled = regcomp(&re, "../export/exec/kvm/..", REG_NOSUB) == 0;
    return compiled && regexec(&re, path, 0, nullptr, 0) == 0;
}
