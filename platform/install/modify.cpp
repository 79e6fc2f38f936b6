// Adding OS services from install media to the server: the service
// argument parser, the check of a request and its execution.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ftw.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "adm_install.h"
#include "hostcfg.h"
#include "table.h"

using install::TableLine;

// Splits a text such as "X86.Demo_1.2:M1,m1" into inst_set_arch x86, product Demo, version 1.2 and
// the single architecture m1, since a repeated one is dropped. The list after the colon is
// optional. REC is written only once the whole text has passed, so a refused text leaves it as it
// was. The strings are the caller's to release with free_os_service_record.
int parse_os_service_par(const adm_arg *arg, os_service_record *rec, int revision) {
    if (!arg || !arg->valuep || !rec || revision != OS_SERVICE_PAR_REVISION) return -1;
    std::string value = arg->valuep;
    // Architectures are lower-case names; the product and version keep their case.
    size_t colon = value.find(':');
    std::string area = value.substr(0, colon);
    size_t dot = area.find('.');
    if (dot == std::string::npos) return -1;
    for (size_t i = 0; i < dot; ++i)
        area[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(area[i])));
    std::string isa, prod, version;
    if (!install::parse_area_name(area, isa, prod, version)) return -1;
    std::vector<std::string> archs;
    if (colon != std::string::npos) {
        // The added comma ends the last name like the others, so one loop takes them all. "m1,,m2"
        // or nothing after the colon yields an empty name, which valid_arch refuses.
        std::string list = value.substr(colon + 1) + ",";
        for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos;
             start = comma + 1) {
            std::string a = list.substr(start, comma - start);
            for (char &c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!install::valid_arch(a)) return -1;
            if (std::find(archs.begin(), archs.end(), a) == archs.end()) archs.push_back(a);
        }
    }
    // One slot more than there are names: calloc leaves it null, the end mark that check and
    // free_os_service_record look for. Without a list the array holds just that null, which check
    // reads as a wish for every architecture the media offer.
    auto **arr = static_cast<char **>(std::calloc(archs.size() + 1, sizeof(char *)));
    if (!arr) return -1;
    for (size_t i = 0; i < archs.size(); ++i) arr[i] = install::dup(archs[i]);
    rec->os_prod = install::dup(prod);
    rec->os_version = install::dup(version);
    rec->inst_set_arch = install::dup(isa);
    rec->imp_archs = arr;
    rec->name = install::dup(value);
    return 0;
}

// Releases the strings but not the record itself. Emptying the record lets a second call find
// nothing to free, but it also clears the next link, so read that link first when walking a list.
void free_os_service_record(os_service_record *rec) {
    if (!rec) return;
    for (char **a = rec->imp_archs; a && *a; ++a) std::free(*a);
    std::free(rec->imp_archs);
    for (char *f : {rec->os_prod, rec->os_version, rec->inst_set_arch, rec->name}) std::free(f);
    *rec = os_service_record{};
}

namespace {

// One requested service, with the table line of its media.
struct Planned {
    // These pointers are borrowed: mount and rec from the caller's request, line from the tables
    // held in Checked. Both must outlive the plan.
    const media_mount *mount = nullptr;
    const os_service_record *rec = nullptr;
    const TableLine *line = nullptr;
    std::vector<std::string> archs;
    std::vector<std::string> locales;
    std::vector<std::pair<std::string, std::string>> metaclusters;

    std::string area() const { return install::area_name(rec->inst_set_arch, rec->os_prod, rec->os_version); }
    // An item that lacks one of its three names belongs to no service. The names of rec need no
    // test, because check plans no record without them.
    bool owns(const install_item *i) const {
        return i->os_prod && i->os_version && i->inst_set_arch &&
               std::strcmp(i->os_prod, rec->os_prod) == 0 &&
               std::strcmp(i->os_version, rec->os_version) == 0 &&
               std::strcmp(i->inst_set_arch, rec->inst_set_arch) == 0;
    }
    // Source and destination of each tree to copy: the service area, then
    // one root area per architecture.
    std::vector<std::pair<std::string, std::string>> trees() const {
        std::string media = std::string(mount->mount_point) + "/exec/";
        std::string exec = std::string(INSTALL_EXEC_DIR) + "/";
        // For x86, Demo, 1.2 and m1 the pairs end in "x86.Demo_1.2" and "kvm/x86.m1.Demo_1.2",
        // with the same tail on both sides. copy_service renames in this order, so the service
        // area comes into place before its roots.
        std::vector<std::pair<std::string, std::string>> t{{media + area(), exec + area()}};
        for (const auto &a : archs) {
            std::string root =
                "kvm/" + install::root_name(rec->inst_set_arch, a, rec->os_prod, rec->os_version);
            t.emplace_back(media + root, exec + root);
        }
        return t;
    }
};

struct Errors {
    install_error *first = nullptr;
    // Points at the link to fill next, at first this object's own member. A copy would still
    // append through the original, so pass an Errors by reference.
    install_error **tail = &first;
    void add(int code, const std::string &text, int partial = 0) {
        install_error *e = install_error_new(code, text.c_str());
        if (!e) return;
        e->partial = partial;
        *tail = e;
        tail = &e->next;
    }
};

bool is_dir(const std::string &p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat also sees a link whose target is gone, so such a leftover at a destination counts as
// present, where is_dir would miss it.
bool lexists(const std::string &p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Room a tree takes: every entry rounded up to whole blocks of the target.
unsigned long long tree_bytes, tree_block;

// nftw passes its callback nothing of the caller's, so the sum and the block size live in the two
// variables above and must be set before a walk. Returning 0 keeps the walk going.
int add_entry(const char *, const struct stat *st, int, struct FTW *) {
    unsigned long long size = S_ISREG(st->st_mode) ? static_cast<unsigned long long>(st->st_size) : 0;
    // With blocks of 4096 a file of 5000 bytes counts as 8192 and a directory or link as 4096. A
    // file of exactly 4096 also counts as 8192, so the sum leans to the high side. tree_block must
    // not be 0.
    tree_bytes += (size / tree_block + 1) * tree_block;
    return 0;
}

// The file system /export/exec is or will be on.
std::string existing_ancestor(std::string p) {
    while (!p.empty() && !is_dir(p)) p = p.substr(0, p.rfind('/'));
    // Cutting "/export" at its last slash leaves an empty string, which stands for the root.
    return p.empty() ? "/" : p;
}

// Checks the request and fills PLAN; every problem found goes to ERRS.
void check(const modification_request *req, std::map<std::string, std::vector<TableLine>> &tables,
           std::vector<Planned> &plan, Errors &errs) {
    for (const media_mount *m = req ? req->mounts : nullptr; m; m = m->next) {
        std::string mp = m->mount_point ? m->mount_point : "";
        auto [it, fresh] = tables.try_emplace(mp);
        std::string text;
        // Media must carry a table, so a missing one is an error here. The loop goes on with the
        // next mount to report further problems in the same call.
        int code = install::read_table(mp + "/" + INSTALL_TABLE, false, it->second, text);
        if (code) {
            errs.add(code, text);
            continue;
        }
        for (const os_service_record *r = m->services; r; r = r->next) {
            // This has to come before area(), which builds strings from these three pointers.
            if (!r->os_prod || !r->os_version || !r->inst_set_arch) {
                errs.add(INSTALL_INCOMPLETE, "a service record of " + mp + " lacks its names");
                continue;
            }
            Planned p;
            p.mount = m;
            p.rec = r;
            // The plan spans all mounts, so the same service asked for from two media is caught
            // too. A record that its media do not offer never enters the plan and so does not
            // count as the first request.
            bool twice =
                std::any_of(plan.begin(), plan.end(), [&](const Planned &o) { return o.area() == p.area(); });
            if (twice) {
                errs.add(INSTALL_DUPLICATE, "service " + p.area() + " is requested twice");
                continue;
            }
            // read_table refuses a table that names a service twice, so at most one line matches.
            for (const auto &l : it->second)
                if (l.prod == r->os_prod && l.version == r->os_version && l.isa == r->inst_set_arch)
                    p.line = &l;
            if (!p.line) {
                errs.add(INSTALL_NO_SERVICE, "service " + p.area() + " is not on the media at " + mp);
                continue;
            }
            for (char **a = r->imp_archs; a && *a; ++a) {
                if (std::find(p.line->archs.begin(), p.line->archs.end(), *a) == p.line->archs.end())
                    errs.add(INSTALL_NO_ARCH, "implementation architecture " + std::string(*a) +
                                                  " of service " + p.area() + " is not on the media at " +
                                                  mp);
                else
                    p.archs.push_back(*a);
            }
            // No architecture named means all that the media offer. This tests the request and not
            // p.archs, which is also empty when each name asked for was refused above.
            if (!r->imp_archs || !*r->imp_archs) p.archs = p.line->archs;
            std::string installed;
            for (const auto &[src, dst] : p.trees()) {
                if (!is_dir(src)) errs.add(INSTALL_MEDIA_INCOMPLETE, "the media at " + mp + " lack " + src);
                // Only the first destination found is kept, so an installed service gives one
                // error and not one per tree.
                if (installed.empty() && lexists(dst)) installed = dst;
            }
            if (!installed.empty())
                errs.add(INSTALL_INSTALLED, "service " + p.area() + " is installed already: " + installed);
            // A service with errors is planned as well, so that its locales and metaclusters are
            // still checked below. Nothing is copied from such a plan, since execution stops when
            // there are errors.
            plan.push_back(p);
        }
    }
    // Locales and metaclusters may sit in the lists of any mount: each says
    // by its names which service it belongs to.
    for (const media_mount *m = req ? req->mounts : nullptr; m; m = m->next) {
        for (const install_item *i = m->locales; i; i = i->next)
            for (auto &p : plan)
                if (p.line && p.owns(i)) {
                    const auto &offered = p.line->locales;
                    if (std::find(offered.begin(), offered.end(), i->name) == offered.end())
                        errs.add(INSTALL_NO_LOCALE, "locale " + std::string(i->name) +
                                                        " is not offered for service " + p.area());
                    else if (std::find(p.locales.begin(), p.locales.end(), i->name) == p.locales.end())
                        p.locales.push_back(i->name);
                }
        for (const install_item *i = m->metaclusters; i; i = i->next)
            for (auto &p : plan)
                if (p.line && p.owns(i)) {
                    // Found by name alone, but the whole pair is kept, so that the second word
                    // reaches the server's table with it.
                    auto found = std::find_if(p.line->metaclusters.begin(), p.line->metaclusters.end(),
                                              [&](const auto &mc) { return mc.first == i->name; });
                    if (found == p.line->metaclusters.end())
                        errs.add(INSTALL_NO_METACLUSTER, "metacluster " + std::string(i->name) +
                                                             " is not offered for service " + p.area());
                    else if (std::find(p.metaclusters.begin(), p.metaclusters.end(), *found) ==
                             p.metaclusters.end())
                        p.metaclusters.push_back(*found);
                }
    }
    // The walk below needs source trees that are known to exist, so space is measured only for a
    // request without errors so far.
    if (errs.first) return;
    std::string target = existing_ancestor(INSTALL_EXEC_DIR);
    struct statvfs vfs;
    if (::statvfs(target.c_str(), &vfs) != 0) {
        errs.add(INSTALL_NO_SPACE, "cannot examine " + target + ": " + std::strerror(errno));
        return;
    }
    tree_block = vfs.f_frsize ? vfs.f_frsize : 4096;
    // Starts afresh for each check, as a process may validate and then execute.
    tree_bytes = 0;
    // One sum over all services, because they share the target. FTW_PHYS counts a link as a link,
    // which is also how cp -a copies it.
    for (const auto &p : plan)
        for (const auto &[src, dst] : p.trees())
            if (::nftw(src.c_str(), add_entry, 16, FTW_PHYS) != 0) {
                errs.add(INSTALL_COPY_FAILED, "cannot read " + src + ": " + std::strerror(errno));
                return;
            }
    // f_bavail is what unprivileged users may still take, so blocks reserved for root are not
    // counted as free.
    unsigned long long avail = static_cast<unsigned long long>(vfs.f_bavail) * tree_block;
    if (tree_bytes > avail)
        errs.add(INSTALL_NO_SPACE, "not enough space in " + target + ": " +
                                       std::to_string(tree_bytes / 1024) + " KB needed, " +
                                       std::to_string(avail / 1024) + " KB free");
}

// A request as checked: the media tables read, the services planned and
// the problems found.
struct Checked {
    std::map<std::string, std::vector<TableLine>> tables;
    std::vector<Planned> plan;
    Errors errs;
    // The line pointers in plan lead into tables, so the two stay together here for as long as the
    // plan is used.
    explicit Checked(const modification_request *req) {
        check(req, tables, plan, errs);
        if (!errs.first && plan.empty()) errs.add(INSTALL_NO_SERVICE, "the request holds no service");
    }
};

// Hands the error list to the caller, who then owns it, or frees it when there is no ERR to take
// it. On success *ERR becomes null. Returns 1 when there was an error, else 0.
int finish(Errors &errs, install_error **err) {
    if (err)
        *err = errs.first;
    else
        free_install_errors(errs.first);
    return errs.first ? 1 : 0;
}

// Copies one service: each tree goes to a temporary name beside its place
// and is renamed into place only when all of them copied, so a failure
// leaves no half service behind.
bool copy_service(const Planned &p, std::string &why, bool &renamed) {
    // The trees that copied in full, as temporary and final name.
    std::vector<std::pair<std::string, std::string>> done;
    std::string suffix = ".new-" + std::to_string(::getpid());
    bool ok = true;
    for (const auto &[src, dst] : p.trees()) {
        std::string parent = dst.substr(0, dst.rfind('/'));
        // A root becomes for instance "kvm/.x86.m1.Demo_1.2.new-1234". The same parent keeps the
        // rename within one directory, and the leading dot makes the name fail parse_area_name and
        // parse_root_name, so a listing passes it over.
        std::string tmp = parent + "/." + dst.substr(dst.rfind('/') + 1) + suffix;
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        std::string cp = system_program("/usr/bin/cp");
        const char *argv[] = {cp.c_str(), "-a", "--", src.c_str(), tmp.c_str(), nullptr};
        int status = ec ? -1 : run_program(argv, false);
        if (status != 0) {
            // The text must be built before remove_all, which overwrites ec.
            why = ec ? "cannot create " + parent + ": " + ec.message()
                     : "cp of " + src + " to " + tmp + " failed, status = " + std::to_string(status);
            // The failed tree is not in done yet, so the loop below would not remove what cp left
            // of it.
            std::filesystem::remove_all(tmp, ec);
            ok = false;
            break;
        }
        done.emplace_back(tmp, dst);
    }
    // Does two jobs: while ok holds it renames, and after a failure it removes the temporary trees
    // that remain. A tree renamed before a later rename fails stays in place, and RENAMED tells
    // the caller so.
    for (const auto &[tmp, dst] : done) {
        if (ok && ::rename(tmp.c_str(), dst.c_str()) == 0) {
            renamed = true;
            continue;
        }
        if (ok) why = "cannot rename " + tmp + " to " + dst + ": " + std::strerror(errno);
        ok = false;
        std::error_code ec;
        std::filesystem::remove_all(tmp, ec);
    }
    return ok;
}

}  // namespace

int validate_service_modification(modification_request *req, install_error **err) {
    Checked c(req);
    return finish(c.errs, err);
}

// Runs the whole check itself, so a call to validate_service_modification beforehand is not
// required.
int execute_service_modification(modification_request *req, install_error **err) {
    Checked c(req);
    Errors &errs = c.errs;
    if (errs.first) return finish(errs, err);
    const std::vector<Planned> &plan = c.plan;

    // Holds for the whole request: if the first service is in place and the cp of the second
    // fails, the error is marked partial although the second left nothing.
    bool changed = false;
    std::vector<const Planned *> added;
    for (const auto &p : plan) {
        std::string why;
        bool renamed = false;
        bool ok = copy_service(p, why, renamed);
        changed |= renamed;
        if (!ok) {
            errs.add(INSTALL_COPY_FAILED, "service " + p.area() + ": " + why, changed);
            // Later services are not tried, but those already added are still recorded below.
            break;
        }
        added.push_back(&p);
    }
    if (!added.empty()) {
        std::string table = std::string(INSTALL_EXEC_DIR) + "/" + INSTALL_TABLE, text;
        std::vector<TableLine> recorded;
        // The first service added to a server finds no table, which counts as an empty one.
        int code = install::read_table(table, true, recorded, text);
        if (code == 0) {
            for (const Planned *p : added) {
                // The check found none of the service's trees on disk, so a line for it here is a
                // leftover. It is replaced, because read_table refuses a table with two lines for
                // one service.
                std::erase_if(recorded, [&](const TableLine &l) {
                    return l.prod == p->rec->os_prod && l.version == p->rec->os_version &&
                           l.isa == p->rec->inst_set_arch;
                });
                recorded.push_back(
                    {p->line->prod, p->line->version, p->line->isa, p->archs, p->locales, p->metaclusters});
            }
            // The trees are in place by now, so a failure to record them is reported as partial.
            if (int e = replace_db(table.c_str(), install::format_table(recorded).c_str()))
                errs.add(INSTALL_RECORD_FAILED, "cannot rewrite " + table + ": " + std::strerror(e), 1);
        } else {
            errs.add(INSTALL_RECORD_FAILED, text, 1);
        }
    }
    return finish(errs, err);
}
