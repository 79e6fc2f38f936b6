// adm: runs methods here or on other hosts, lists installed methods, and
// serves as the remote end of a run.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "json.h"
#include "runner.h"

namespace {

const char USAGE[] =
    "usage: adm run [--host HOST] [--class CLASS] [--json] METHOD [NAME=VALUE]...\n"
    "       adm methods [CLASS]\n"
    "       adm agent\n";

int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

void put(const std::string &s) { std::fwrite(s.data(), 1, s.size(), stdout); }

void print_human(const adm::Result &res) {
    bool first = true;
    for (const adm::Row &row : res.rows) {
        if (!first) put("\n");
        first = false;
        for (const adm::Arg &a : row) put(a.name + "=" + a.value.value_or("") + "\n");
    }
    if (res.has_error)
        std::fprintf(stderr, "%s %d: %s\n", res.exit == 0 ? "warning" : "error", res.code, res.message.c_str());
    // Cleanliness says what a failure left behind; on success it means
    // nothing, whatever the method recorded at start-up.
    if (res.exit == 1 && res.cleanup == 1) std::fputs("host unchanged\n", stderr);
    else if (res.exit == 1 && res.cleanup == 2) std::fputs("host partly changed\n", stderr);
}

void print_json(const adm::Result &res) {
    using adm::json_string;
    std::string out = "{\"host\":" + json_string(res.host) + ",\"class\":" + json_string(res.cls) +
                      ",\"method\":" + json_string(res.method) + ",\"exit\":" + std::to_string(res.exit) +
                      ",\"rows\":[";
    for (size_t i = 0; i < res.rows.size(); ++i) {
        out += i ? ",[" : "[";
        for (size_t k = 0; k < res.rows[i].size(); ++k) {
            const adm::Arg &a = res.rows[i][k];
            out += std::string(k ? "," : "") + "{\"name\":" + json_string(a.name) +
                   ",\"value\":" + (a.value ? json_string(*a.value) : "null") + "}";
        }
        out += "]";
    }
    out += "],\"error\":";
    out += res.has_error ? "{\"code\":" + std::to_string(res.code) + ",\"message\":" + json_string(res.message) + "}"
                         : "null";
    bool cleanup = res.exit == 1 && res.cleanup;
    out += ",\"cleanup\":" + (cleanup ? std::to_string(res.cleanup) : std::string("null")) + "}\n";
    put(out);
}

int cmd_run(int argc, char **argv) {
    std::string host, cls;
    bool json = false;
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string opt = argv[i];
        if (opt == "--json") json = true;
        else if ((opt == "--host" || opt == "--class") && i + 1 < argc) (opt == "--host" ? host : cls) = argv[++i];
        else return usage();
    }
    if (i >= argc) return usage();
    std::string method = argv[i++];
    std::vector<adm::Arg> args;
    for (; i < argc; ++i) {
        const char *eq = std::strchr(argv[i], '=');
        adm::Arg a;
        a.name = eq ? std::string(argv[i], static_cast<size_t>(eq - argv[i])) : std::string(argv[i]);
        if (eq) a.value = std::string(eq + 1);
        // Argument names are words; anything else (an option after the
        // method name above all) must not reach the method as an argument.
        if (!adm::valid_word(a.name)) {
            std::fprintf(stderr, "adm: \"%s\" is not an argument name (NAME=VALUE, NAME a word of a-z, 0-9 "
                         "and _); options go before the method\n", adm::printable(argv[i], 64).c_str());
            return 2;
        }
        args.push_back(std::move(a));
    }
    adm::Result res = adm::run_method(host, cls, method, args);
    if (res.exit == 2) {
        std::fprintf(stderr, "adm: %s\n", res.failure.c_str());
        return 2;
    }
    if (json) print_json(res);
    else print_human(res);
    return std::fflush(stdout) == 0 ? res.exit : 2;
}

int cmd_methods(int argc, char **argv) {
    if (argc > 1 || (argc == 1 && !adm::valid_word(argv[0]))) return usage();
    auto methods = adm::installed_methods(argc ? argv[0] : "");
    for (const auto &[cls, m] : methods) std::printf("%s %s\n", cls.c_str(), m.c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "run") return cmd_run(argc - 2, argv + 2);
    if (cmd == "methods") return cmd_methods(argc - 2, argv + 2);
    if (cmd == "agent" && argc == 2) return adm::serve_agent(0, 1);
    return usage();
}
