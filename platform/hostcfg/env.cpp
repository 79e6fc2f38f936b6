/*
 * Reads one NAME=value setting from a text file; the first matching line wins. Returns 0 when
 * found, -1 when no line sets the name, or an error number.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostcfg_env.h"

int get_env_var(const char *file, const char *name, std::string &value) {
    if (!file || !name || !*name) return EINVAL;
    FILE *f = std::fopen(file, "re");
    if (!f) return errno ? errno : EIO;
    size_t len = std::strlen(name);
    char *line = nullptr;
    size_t cap = 0;
    int result = -1;
    errno = 0;
    for (ssize_t n; (n = ::getline(&line, &cap, f)) >= 0;) {
        // The name must start the line and be followed directly by "=", so a search for TZ skips
        // "TZDIR=x".
        if (static_cast<size_t>(n) <= len || std::strncmp(line, name, len) != 0 || line[len] != '=') continue;
        const char *b = line + len + 1;
        const char *e = line + n;
        while (e > b && (e[-1] == '\n' || e[-1] == '\r')) --e;
        // One enclosing pair of double quotes is removed; the length test keeps a lone quote from
        // counting as both ends.
        if (e - b >= 2 && *b == '"' && e[-1] == '"') {
            ++b;
            --e;
        }
        value.assign(b, static_cast<size_t>(e - b));
        result = 0;
        break;
    }
    if (result != 0 && std::ferror(f)) result = errno ? errno : EIO;
    std::free(line);
    std::fclose(f);
    return result;
}
