#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "hostcfg.h"
#include "hostcfg_loopback.h"

namespace {

std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// 0 with TEXT, ENOENT for a missing file, or the error number.
int read_file(const std::string &path, std::string &text) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EISDIR;
    std::ifstream in(path, std::ios::binary);
    if (!in) return errno ? errno : EACCES;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return EIO;
    text = s.str();
    return 0;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

bool loopback_address(const std::string &a) { return a.compare(0, 4, "127.") == 0 || a == "::1"; }

bool same(const std::string &a, const char *b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The host maps of the loopback transports in the network configuration
// database. 0, or the error number when the database exists but cannot
// be read (no database: no maps).
int loopback_maps(std::vector<std::string> &maps) {
    std::string text;
    int r = read_file(NETCONFIG_DB, text);
    if (r == ENOENT) return 0;
    if (r) return r;
    for (const std::string &line : lines_of(text)) {
        std::vector<std::string> f = fields(line);
        // netid semantics flags protofamily protocol device libraries
        if (f.size() >= 4 && f[3] == "loopback" && f[0].find('/') == std::string::npos && f[0] != "." &&
            f[0] != "..")
            maps.push_back(std::string(LOOPBACK_MAP_DIR) + "/" + f[0] + "/hosts");
    }
    return 0;
}

struct Change {
    std::string path, text;
};

// Writes each change; 0, or the error number of the first that failed
// (DONE: how many were written).
int apply(const std::vector<Change> &changes, size_t &done) {
    done = 0;
    for (const Change &c : changes) {
        // A transport's map may be the first file of its directory.
        std::string dir = c.path.substr(0, c.path.rfind('/'));
        for (const std::string &d : {std::string(LOOPBACK_MAP_DIR), dir})
            if (::mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) return errno;
        if (int r = replace_db(c.path.c_str(), c.text.c_str())) return r;
        ++done;
    }
    return 0;
}

int result_of(int err, size_t done, int none_changed) {
    errno = err;
    return done == 0 ? none_changed : err;
}

}  // namespace

int assign_loopback_host(const char *name) {
    if (!name || !acceptable_name(name)) return -1;
    std::vector<Change> changes;
    std::string text;
    int r = read_file(LOOPBACK_HOSTS, text);
    if (r && r != ENOENT) return errno = r, -2;
    std::vector<std::string> lines = lines_of(text);
    bool present = false;
    int first = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> f = fields(lines[i]);
        if (f.empty() || !loopback_address(f[0])) continue;
        for (size_t k = 1; k < f.size(); ++k) present = present || same(f[k], name);
        if (first < 0 && f[0] == "127.0.0.1") first = static_cast<int>(i);
    }
    if (!present) {
        if (first < 0) {
            lines.push_back(std::string("127.0.0.1\t") + name);
        } else {
            std::string &l = lines[first];
            size_t hash = l.find('#');
            std::string body = l.substr(0, hash),
                        rest = hash == std::string::npos ? "" : " " + l.substr(hash);
            while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.pop_back();
            l = body + " " + name + rest;
        }
        changes.push_back({LOOPBACK_HOSTS, joined(lines)});
    }

    std::vector<std::string> maps;
    if ((r = loopback_maps(maps))) return errno = r, -2;
    for (const std::string &map : maps) {
        std::string m;
        r = read_file(map, m);
        if (r && r != ENOENT) return errno = r, -2;
        std::vector<std::string> ml = lines_of(m);
        bool has = false;
        for (const std::string &l : ml) {
            std::vector<std::string> f = fields(l);
            has = has || (!f.empty() && same(f[0], name));
        }
        if (has) continue;
        ml.push_back(std::string(name) + "\t" + name);
        changes.push_back({map, joined(ml)});
    }
    size_t done;
    r = apply(changes, done);
    return r ? result_of(r, done, -2) : 0;
}

int drop_loopback_host(const char *name) {
    if (!name || !acceptable_name(name) || same("localhost", name)) return -2;
    std::vector<std::string> maps;
    if (int r = loopback_maps(maps)) return errno = r, -1;
    std::vector<Change> changes;
    std::string text;
    int r = read_file(LOOPBACK_HOSTS, text);
    if (r && r != ENOENT) return errno = r, -3;
    std::vector<std::string> lines = lines_of(text), kept;
    bool changed = false;
    for (const std::string &l : lines) {
        std::vector<std::string> f = fields(l);
        bool named = false;
        for (size_t k = 1; k < f.size(); ++k) named = named || same(f[k], name);
        if (f.empty() || !loopback_address(f[0]) || !named) {
            kept.push_back(l);
            continue;
        }
        changed = true;
        std::string rebuilt = f[0];
        size_t names = 0;
        for (size_t k = 1; k < f.size(); ++k)
            if (!same(f[k], name)) {
                rebuilt += (names++ ? " " : "\t") + f[k];
            }
        size_t hash = l.find('#');
        if (hash != std::string::npos) rebuilt += " " + l.substr(hash);
        if (names) kept.push_back(rebuilt);
    }
    if (changed) changes.push_back({LOOPBACK_HOSTS, joined(kept)});
    for (const std::string &map : maps) {
        std::string m;
        r = read_file(map, m);
        if (r == ENOENT) continue;
        if (r) return errno = r, -3;
        std::vector<std::string> ml, all = lines_of(m);
        for (const std::string &l : all) {
            std::vector<std::string> f = fields(l);
            if (f.empty() || !same(f[0], name)) ml.push_back(l);
        }
        if (ml.size() != all.size()) changes.push_back({map, joined(ml)});
    }
    size_t done;
    r = apply(changes, done);
    return r ? result_of(r, done, -3) : 0;
}
