// adm: runs methods here or on other hosts, lists installed methods, and
// serves as the remote end of a run.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "json.h"
#include "runner.h"

namespace {

void put(const std::string &s) { std::fwrite(s.data(), 1, s.size(), stdout); }

const char USAGE[] =
    "usage: adm run [--host HOST] [--class CLASS] [--json] METHOD [NAME=VALUE]...\n"
    "       adm methods [CLASS]\n"
    "       adm help [METHOD]\n"
    "       adm agent\n";

int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

// adm help: the usage, or the reference entries of METHOD (one per class
// that documents it), from the reference the man page is built from too.
int cmd_help(int argc, char **argv) {
    if (argc == 0) {
        std::fputs(USAGE, stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (argc > 1 || !adm::valid_word(argv[0])) return usage();
    std::FILE *ref = std::fopen(adm::data_file("methods.ref").c_str(), "re");
    if (!ref) {
        std::fprintf(stderr, "adm: no method reference installed (%s)\n", std::strerror(errno));
        return 2;
    }
    const std::string method = argv[0];
    std::string out;
    bool in_entry = false;
    char *line = nullptr;
    size_t cap = 0;
    for (ssize_t n; (n = ::getline(&line, &cap, ref)) >= 0;) {
        std::string text(line, static_cast<size_t>(n));
        if (text.compare(0, 3, "@@ ") == 0) {
            // "@@ CLASS METHOD"
            size_t blank = text.find(' ', 3);
            std::string cls = text.substr(3, blank - 3);
            std::string name = blank == std::string::npos ? "" : text.substr(blank + 1);
            while (!name.empty() && name.back() == '\n') name.pop_back();
            in_entry = name == method;
            if (in_entry) out += (out.empty() ? "" : "\n") + method + " (class " + cls + ")\n\n";
        } else if (in_entry) {
            out += text;
        }
    }
    std::free(line);
    std::fclose(ref);
    if (out.empty()) {
        std::fprintf(stderr, "adm: no method %s is documented\n", method.c_str());
        return 2;
    }
    put(out);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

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
    if (argc == 1 && methods.empty()) {
        std::fprintf(stderr, "adm: no class %s is installed\n", argv[0]);
        return 2;
    }
    for (const auto &[cls, m] : methods) std::printf("%s %s\n", cls.c_str(), m.c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "run") return cmd_run(argc - 2, argv + 2);
    if (cmd == "methods") return cmd_methods(argc - 2, argv + 2);
    if (cmd == "help") return cmd_help(argc - 2, argv + 2);
    if (cmd == "--help" && argc == 2) return cmd_help(0, nullptr);
    if (cmd == "agent" && argc == 2) return adm::serve_agent(0, 1);
    return usage();
}
