// adm: runs methods here or on other hosts, lists installed methods, and
// serves as the remote end of a run.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "json.h"
#include "runner.h"

namespace {

void put(const std::string &s) { std::fwrite(s.data(), 1, s.size(), stdout); }

const char USAGE[] =
    "usage: adm run [--host HOST]... [--hosts H1,H2...] [--parallel N] [--class CLASS] [--json]\n"
    "               METHOD [NAME=VALUE]...\n"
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

// Rows on standard output; the error and cleanliness on standard error,
// each line after PREFIX.
void print_human(const adm::Result &res, const std::string &prefix = "") {
    // Built whole and written once: a listing may have thousands of rows.
    std::string out;
    size_t size = 0;
    for (const adm::Row &row : res.rows)
        for (const adm::Arg &a : row) size += a.name.size() + (a.value ? a.value->size() : 0) + 3;
    out.reserve(size);
    bool first = true;
    for (const adm::Row &row : res.rows) {
        if (!first) out += '\n';
        first = false;
        for (const adm::Arg &a : row) {
            out += a.name;
            out += '=';
            if (a.value) out += *a.value;
            out += '\n';
        }
    }
    put(out);
    if (res.has_error)
        std::fprintf(stderr, "%s%s %d: %s\n", prefix.c_str(), res.exit == 0 ? "warning" : "error", res.code,
                     res.message.c_str());
    // Cleanliness says what a failure left behind; on success it means
    // nothing, whatever the method recorded at start-up.
    if (res.exit == 1 && res.cleanup == 1)
        std::fprintf(stderr, "%shost unchanged\n", prefix.c_str());
    else if (res.exit == 1 && res.cleanup == 2)
        std::fprintf(stderr, "%shost partly changed\n", prefix.c_str());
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
    out += res.has_error
               ? "{\"code\":" + std::to_string(res.code) + ",\"message\":" + json_string(res.message) + "}"
               : "null";
    bool cleanup = res.exit == 1 && res.cleanup;
    out += ",\"cleanup\":" + (cleanup ? std::to_string(res.cleanup) : std::string("null"));
    // Only the many-host form prints a framework failure as an object.
    if (res.exit == 2) out += ",\"failure\":" + json_string(res.failure);
    out += "}\n";
    put(out);
}

// The results of METHOD on every host of HOSTS, in their order, run side by
// side, at most PARALLEL at a time.
std::vector<adm::Result> run_on_hosts(const std::vector<std::string> &hosts, size_t parallel,
                                      const std::string &cls, const std::string &method,
                                      const std::vector<adm::Arg> &args) {
    std::vector<adm::Result> results(hosts.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t k; (k = next++) < hosts.size();) {
            results[k] = adm::run_method(hosts[k], cls, method, args);
            results[k].host = hosts[k];  // each result under the name it was asked by
        }
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < std::min(parallel, hosts.size()); ++t) threads.emplace_back(worker);
    worker();
    for (auto &t : threads) t.join();
    return results;
}

// Each host's result under its name: "[HOST]" before its rows, its error
// and cleanliness on standard error prefixed "HOST: "; with --json one
// object a line, a host the framework could not run the method on with
// exit 2 and its "failure". 0 when every host succeeded, else 2 when the
// framework failed anywhere, else 1.
int print_many(const std::vector<adm::Result> &results, bool json) {
    int status = 0;
    for (const adm::Result &res : results) {
        if (res.exit == 2) {
            status = 2;
            std::fprintf(stderr, "adm: %s: %s\n", res.host.c_str(), res.failure.c_str());
            if (json) print_json(res);
            continue;
        }
        if (res.exit != 0 && status == 0) status = 1;
        if (json) {
            print_json(res);
            continue;
        }
        put("[" + res.host + "]\n");
        std::fflush(stdout);
        print_human(res, res.host + ": ");
        put("\n");
    }
    return std::fflush(stdout) == 0 ? status : 2;
}

int cmd_run(int argc, char **argv) {
    std::vector<std::string> hosts;
    std::string cls;
    bool json = false;
    size_t parallel = 16;
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string opt = argv[i];
        bool has_value = i + 1 < argc;
        if (opt == "--json")
            json = true;
        else if (opt == "--host" && has_value)
            hosts.push_back(argv[++i]);
        else if (opt == "--hosts" && has_value)
            for (auto &h : adm::split(argv[++i], ',', true)) hosts.push_back(h);
        else if (opt == "--class" && has_value)
            cls = argv[++i];
        else if (opt == "--parallel" && has_value && std::atoi(argv[i + 1]) > 0)
            parallel = std::atoi(argv[++i]);
        else
            return usage();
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
            std::fprintf(stderr,
                         "adm: \"%s\" is not an argument name (NAME=VALUE, NAME a word of a-z, 0-9 "
                         "and _); options go before the method\n",
                         adm::printable(argv[i], 64).c_str());
            return 2;
        }
        args.push_back(std::move(a));
    }
    if (hosts.size() > 1) return print_many(run_on_hosts(hosts, parallel, cls, method, args), json);

    // Never freed: the process ends once it is printed, and a listing of
    // thousands of rows would take as long to free as to print.
    static const adm::Result &res =
        *new adm::Result(adm::run_method(hosts.empty() ? "" : hosts[0], cls, method, args));
    if (res.exit == 2) {
        std::fprintf(stderr, "adm: %s\n", res.failure.c_str());
        return 2;
    }
    if (json)
        print_json(res);
    else
        print_human(res);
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
