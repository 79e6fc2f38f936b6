// enum_patches: the patches installed on this host, from the package
// database: each patch with the patches it makes obsolete and the packages
// it touched.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "adm_skel.h"
#include "hostcfg_env.h"

static const char METHOD[] = "enum_patches";
static const char PKG_DIR[] = "/var/sadm/pkg";
enum { MSG_PKGDB = 39 };

struct Patch {
    std::string id;
    bool has_obsoletes = false;
    std::string obsoletes;
    std::string pkgs;
};

// Patches in order of first appearance, found by identifier in constant
// time, so that the listing grows linearly with the database.
struct PatchList {
    std::vector<Patch> entries;
    std::unordered_map<std::string, size_t> index;

    Patch *find(const std::string &id) {
        auto it = index.find(id);
        return it == index.end() ? nullptr : &entries[it->second];
    }
    Patch &add(const std::string &id) {
        index.emplace(id, entries.size());
        entries.push_back(Patch{id, false, "", ""});
        return entries.back();
    }
};

static std::vector<std::string> words(const std::string &s) {
    std::vector<std::string> out;
    size_t b = 0;
    while (b < s.size()) {
        size_t e = s.find(' ', b);
        if (e == std::string::npos) e = s.size();
        if (e > b) out.push_back(s.substr(b, e - b));
        b = e + 1;
    }
    return out;
}

// The patches named after "Obsoletes: " in a patch information text,
// joined with ", "; empty when there are none.
static std::string obsoleted_by(const std::string &info) {
    size_t at = info.find("Obsoletes:");
    if (at == std::string::npos || at + 11 >= info.size()) return "";
    std::string joined;
    for (const std::string &w : words(info.substr(at + 11))) joined += (joined.empty() ? "" : ", ") + w;
    return joined;
}

[[noreturn]] static void fail(const std::string &what, int err) {
    adm_cat_fail(&adm_system_catalog, ADM_CLEAN, MSG_PKGDB, METHOD, what.c_str(), std::strerror(err));
}

static void set(const char *name, const std::string &value) {
    adm_args_set(name, ADM_STRING, value.size(), value.c_str());
}

int main() {
    adm_init();
    PatchList a;  // package instances that make up a patch
    PatchList b;  // patches applied to a package
    DIR *d = ::opendir(PKG_DIR);
    if (!d) fail("opendir", errno);
    std::string value, info, version;
    while (struct dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string pkg = e->d_name;
        const std::string file = std::string(PKG_DIR) + "/" + pkg + "/pkginfo";
        const char *f = file.c_str();

        int r = get_env_var(f, "VELT_PATCHID", value);
        if (r > 0) fail("get_env_var(" + pkg + ", VELT_PATCHID)", r);
        if (r == 0 && !value.empty()) {
            const std::string id = value;
            // A patch whose information text is recorded here is listed
            // from the packages it was applied to.
            if (get_env_var(f, ("PATCH_INFO_" + id).c_str(), info) != 0) {
                // "PKG VERSION", or the package alone when it has no version.
                std::string named = get_env_var(f, "VERSION", version) == 0 ? pkg + " " + version : pkg;
                if (Patch *p = a.find(id)) {
                    p->pkgs += ", " + named;
                } else {
                    Patch &n = a.add(id);
                    n.pkgs = named;
                    if (get_env_var(f, "VELT_OBSOLETES", value) == 0 && !value.empty()) {
                        n.has_obsoletes = true;
                        n.obsoletes = value;
                    }
                }
            }
        }

        if (get_env_var(f, "PATCHLIST", value) != 0) continue;
        for (const std::string &id : words(value)) {
            if (Patch *p = b.find(id)) {
                p->pkgs += ", " + pkg;
                continue;
            }
            Patch &n = b.add(id);
            n.pkgs = pkg;
            if (get_env_var(f, ("PATCH_INFO_" + id).c_str(), info) == 0) {
                n.obsoletes = obsoleted_by(info);
                n.has_obsoletes = !n.obsoletes.empty();
            }
        }
    }
    ::closedir(d);
    for (const PatchList *list : {&a, &b})
        for (const Patch &p : list->entries) {
            set("patchid", p.id);
            if (p.has_obsoletes) set("obsoletes", p.obsoletes);
            set("pkgs", p.pkgs);
            adm_args_markr();
        }
    std::exit(0);
}
