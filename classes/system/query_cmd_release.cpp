// query_cmd_release: the release text of a command file, found by its kind:
// the comment section of a SPARC ELF executable, the first stamp among a
// script's leading comments, or the stamps of any other executable.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "adm_command.h"
#include "adm_skel.h"
#include "elf_release.h"
#include "run_method.h"

static const char METHOD[] = "query_cmd_release";
static const char WHAT[] = "/usr/ccs/bin/what";
static const char MARKER[] = "@(#)";
enum { MSG_NO_TYPE = 64, MSG_NO_STAMP = 54 };

static const adm_catalog *cat = &adm_system_catalog;

static void set(const char *name, const std::string &value) {
    adm_args_set(name, ADM_STRING, value.size(), value.c_str());
}

// The description of PATH from query_file_kind.
static std::string file_kind(const char *path) {
    std::string type;
    if (!run_for_output(METHOD, "query_file_kind", path, "file_type", type))
        adm_cat_fail(cat, ADM_CLEAN, MSG_NO_TYPE, METHOD, path);
    return type;
}

[[noreturn]] static void elf_release(const char *path) {
    int fd = elf_release_open(path);
    if (fd < 0) elf_release_open_failed(METHOD, path, errno);
    set("command_rev", elf_release_text(METHOD, fd, 1022));
    ::close(fd);
    std::exit(0);
}

// The stamp of the first of the script's leading comment lines that holds
// one, up to a closing double quote or the end of the line.
[[noreturn]] static void script_release(const char *path) {
    FILE *f = std::fopen(path, "re");
    if (!f) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "fopen", std::strerror(errno));
    char line[1024];
    while (std::fgets(line, sizeof line, f) && line[0] == '#') {
        const char *stamp = std::strstr(line, MARKER);
        if (!stamp) continue;
        std::string rev(stamp + 4);
        rev = rev.substr(0, rev.find_first_of("\"\n"));
        set("command_rev", rev);
        std::exit(0);
    }
    std::fclose(f);
    adm_cat_fail(cat, ADM_CLEAN, MSG_NO_STAMP, METHOD, path);
}

// Listings are gathered up to this size: far more than the reply keeps.
static const size_t ENOUGH = 64 * 1024;

// The stamp lines what prints for PATH, found by reading the file: a tab
// and the text of each "@(#)" stamp up to the first double quote, ">",
// newline, backslash or NUL. 0 or the error number of reading the file.
static int search_stamps(const char *path, std::string &out) {
    FILE *f = std::fopen(path, "re");
    if (!f) return errno;
    size_t matched = 0;  // characters of the marker seen so far
    bool in_stamp = false;
    char buf[65536];
    size_t n;
    while (out.size() < ENOUGH && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            char c = buf[i];
            if (in_stamp) {
                if (c == '"' || c == '>' || c == '\n' || c == '\\' || c == '\0') {
                    out += '\n';
                    in_stamp = false;
                } else {
                    out += c;
                }
            } else if (c == MARKER[matched]) {
                if (++matched == 4) {
                    out += '\t';
                    in_stamp = true;
                    matched = 0;
                }
            } else {
                matched = c == MARKER[0] ? 1 : 0;
            }
        }
    }
    int err = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (in_stamp) out += '\n';
    return err;
}

// The listing of what for PATH; 0 or the error number of starting it.
static int run_what(const char *path, std::string &out) {
    // what takes a leading "-" for an option; "./" keeps the name in the
    // line it prints, so that line is still recognised.
    std::string arg = path[0] == '-' ? std::string("./") + path : path;
    const char *argv[] = {WHAT, arg.c_str(), nullptr};
    command_pipe cmd;
    if (int err = command_open(argv, false, &cmd)) return err;
    char buf[4096];
    for (size_t n; out.size() < ENOUGH && (n = std::fread(buf, 1, sizeof buf, cmd.out)) > 0;)
        out.append(buf, n);
    command_close(&cmd);
    return 0;
}

// The stamps of an executable of another kind, as what reports them, the
// line naming the file left out. Where what is not installed the file is
// searched here the same way.
[[noreturn]] static void what_release(const char *path) {
    std::string listing;
    if (::access(WHAT, X_OK) == 0) {
        if (int err = run_what(path, listing))
            adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "popen", std::strerror(err));
    } else if (int err = search_stamps(path, listing)) {
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "open", std::strerror(err));
    }
    // Lines of at most 1023 characters; the reply keeps 1023 in all.
    std::string rev;
    for (size_t at = 0; at < listing.size() && rev.size() < 1023;) {
        size_t end = listing.find('\n', at);
        end = end == std::string::npos ? listing.size() : end + 1;
        if (end - at > 1023) end = at + 1023;
        std::string line = listing.substr(at, end - at);
        if (line.find(path) == std::string::npos) rev += line;
        at = end;
    }
    if (rev.size() > 1023) rev.resize(1023);
    set("command_rev", rev);
    std::exit(0);
}

static bool has(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

int main() {
    adm_init();
    const char *path = adm_required_arg(cat, METHOD, "file");
    std::string type = file_kind(path);
    set("file_type", type);

    // The file command writes "executable, SPARC" where older ones wrote
    // "executable SPARC".
    if (has(type, "ELF") && (has(type, "executable SPARC") || has(type, "executable, SPARC")))
        elf_release(path);
    if (has(type, "commands text") || has(type, "script")) script_release(path);
    if (has(type, "executable")) what_release(path);
    adm_cat_fail(cat, ADM_CLEAN, MSG_NO_STAMP, METHOD, path);
}
