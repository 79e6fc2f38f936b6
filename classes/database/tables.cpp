/*
 * Reads blank-separated table files entry by entry and carries a method's inputs, outputs and
 * failures through the adm calls. scan_table joins physical lines into one logical line, split
 * cuts that into fields and a comment, and the visitor gets the result until it returns true.
 * Inputs are fetched on the first db_arg call and kept for the life of the process. The failure
 * helpers choose a code and a format and end in fail, which does not return.
 */
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "adm_skel.h"
#include "tables.h"

namespace {

enum { MSG_MISSING = 1, MSG_UNREADABLE = 3, MSG_NO_LOOKUP = 4 };

// Clears E first because scan_table reuses one entry for the whole table. "tick tock # main clock"
// gives the fields "tick" and "tock" and the comment "main clock".
void split(const std::string &logical, TableEntry &e) {
    e.fields.clear();
    e.comment.clear();
    size_t hash = logical.find('#');
    std::string body = logical.substr(0, hash);
    if (hash != std::string::npos) {
        std::string c = logical.substr(hash + 1);
        size_t b = c.find_first_not_of(" \t"), z = c.find_last_not_of(" \t\r");
        if (b != std::string::npos) e.comment = c.substr(b, z - b + 1);
    }
    size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\r')) ++i;
        size_t s = i;
        while (i < body.size() && body[i] != ' ' && body[i] != '\t' && body[i] != '\r') ++i;
        // Trailing blanks leave i equal to s at the end of the body; without this test they would
        // add an empty field.
        if (i > s) e.fields.push_back(body.substr(s, i - s));
    }
}

}  // namespace

int scan_table(const char *path, const std::function<bool(const TableEntry &)> &visit) {
    struct stat st;
    // A table that does not exist has no entries.
    if (::stat(path, &st) != 0) return errno == ENOENT ? 0 : errno;
    // Anything but a regular file gets EISDIR, not just a directory. The test comes before the
    // open, which could block on a named pipe.
    if (!S_ISREG(st.st_mode)) return EISDIR;
    FILE *f = std::fopen(path, "re");
    if (!f) return errno;
    char *line = nullptr;
    size_t cap = 0;
    std::string logical;
    TableEntry e;
    bool done = false;
    // done is tested before getline, so no further line is read once the visitor has returned
    // true.
    for (ssize_t n; !done && (n = ::getline(&line, &cap, f)) >= 0;) {
        std::string piece(line, static_cast<size_t>(n));
        while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
        if (!piece.empty() && piece.back() == '\\') {
            // The backslash becomes a blank so that words on either side of the break stay apart:
            // "a\" followed by "b" gives two fields, not "ab".
            piece.back() = ' ';
            logical += piece;
            continue;
        }
        logical += piece;
        split(logical, e);
        logical.clear();
        if (!e.fields.empty()) done = visit(e);
    }
    // Text is left over here only when the file ends on a continued line; it still counts as an
    // entry.
    if (!done && !logical.empty()) {
        split(logical, e);
        if (!e.fields.empty()) visit(e);
    }
    // getline ends the loop alike at end of file and on an error, so the stream is asked which it
    // was, before fclose. Entries read before an error have already been visited.
    int err = std::ferror(f) ? EIO : 0;
    std::free(line);
    std::fclose(f);
    return err;
}

const char *db_arg(const char *name) {
    // The runtime hands the inputs out once, in their order: keep them.
    static std::vector<adm_arg *> inputs;
    static bool read = false;
    if (!read) {
        read = true;
        for (adm_arg *a; adm_args_nexti(ADM_STRING, &a) == ADM_SUCCESS;) inputs.push_back(a);
    }
    const char *value = nullptr;
    // There is no early exit, so the last match wins. An input without a value is passed over: "a"
    // followed by a null value still yields "a".
    for (adm_arg *a : inputs)
        if (std::strcmp(a->name, name) == 0 && a->valuep) value = a->valuep;
    return value;
}

bool local_tables(const char *ns) { return !ns || !*ns || std::strcmp(ns, "ufs") == 0; }

void db_set(const char *name, const std::string &value) {
    adm_args_set(name, ADM_STRING, value.size(), value.c_str());
}

void db_not_found() {
    db_set("searchresult", "notfound");
    std::exit(0);
}

static void fail(int code, const char *format, ...) __attribute__((format(printf, 2, 3), noreturn));
static void fail(int code, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    adm_vfail(ADM_CLEAN, code, format, ap);
}

void db_missing(const char *method, const char *argument) {
    fail(MSG_MISSING, "%1$s: Missing parameter '%2$s'", method, argument);
}

void db_unreadable(const char *method, const char *table, int err) {
    fail(MSG_UNREADABLE, "%1$s: cannot read %2$s: %3$s", method, table, std::strerror(err));
}

void db_no_lookup(const char *method, const char *nameservice, const char *table) {
    fail(MSG_NO_LOOKUP, "%1$s: name service %2$s has no %3$s lookup on this host", method, nameservice,
         table);
}

bool same_name(const std::string &a, const char *b) { return ::strcasecmp(a.c_str(), b) == 0; }
