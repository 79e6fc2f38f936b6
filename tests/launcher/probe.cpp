// A tool for admin_execute_method to start: writes its arguments and the five
// launcher variables, one a line, to the file named by LAUNCHER_PROBE_OUT.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

int main(int argc, char **argv) {
    const char *out = std::getenv("LAUNCHER_PROBE_OUT");
    if (!out) return 2;
    std::FILE *f = std::fopen(out, "w");
    if (!f) return 2;
    std::fprintf(f, "argc=%d\nargv0=%s\n", argc, argv[0]);
    for (const char *name :
         {"_ADMIN_NAMESERVICE", "_ADMIN_TRANSPORT", "_ADMIN_CLASS", "_ADMIN_METHOD", "_ADMIN_OBJECT"}) {
        const char *value = std::getenv(name);
        if (value)
            std::fprintf(f, "%s=%s\n", name, value);
        else
            std::fprintf(f, "%s unset\n", name);
    }
    return std::fclose(f) == 0 ? 0 : 2;
}
