// Listing OS services: those installed in /export/exec and those that
// install media offer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adm_install.h"
#include "table.h"

using install::TableLine;

namespace {

// Collects a service_list in the order of the calls. Each tail points at the link to fill next, so
// appending needs no walk. If the list could not be allocated the tails are null, so a caller must
// test list before adding to it.
struct Builder {
    service_list *list = static_cast<service_list *>(std::calloc(1, sizeof(service_list)));
    os_service **svc_tail = list ? &list->first : nullptr;
    install_item **loc_tail = list ? &list->locales : nullptr;
    install_item **mc_tail = list ? &list->metaclusters : nullptr;

    void service(const std::string &isa, const std::string &arch, const std::string &prod,
                 const std::string &version) {
        auto *s = static_cast<os_service *>(std::calloc(1, sizeof(os_service)));
        s->os_prod = install::dup(prod);
        s->os_version = install::dup(version);
        s->inst_set_arch = install::dup(isa);
        s->imp_arch = install::dup(arch);
        *svc_tail = s;
        svc_tail = &s->next;
        // Counts services only, one per implementation architecture; locales and metaclusters are
        // not included.
        ++list->count;
    }

    // SECOND is the word of a metacluster and null for a locale. Each item repeats the names of
    // its service, because the items of all services share one list.
    static install_item *item(const TableLine &l, const std::string &name, const std::string *second) {
        auto *i = static_cast<install_item *>(std::calloc(1, sizeof(install_item)));
        i->name = install::dup(name);
        i->second = second ? install::dup(*second) : nullptr;
        i->os_prod = install::dup(l.prod);
        i->os_version = install::dup(l.version);
        i->inst_set_arch = install::dup(l.isa);
        return i;
    }

    void items(const TableLine &l) {
        for (const auto &loc : l.locales) {
            *loc_tail = item(l, loc, nullptr);
            loc_tail = &(*loc_tail)->next;
        }
        for (const auto &[name, word] : l.metaclusters) {
            *mc_tail = item(l, name, &word);
            mc_tail = &(*mc_tail)->next;
        }
    }
};

// Lets a listing function report and return null in one statement. ERR may be null, and then no
// error is made.
service_list *fail(install_error **err, int code, const std::string &text) {
    if (err) *err = install_error_new(code, text.c_str());
    return nullptr;
}

platform_list *platforms_in(const std::string &area, install_error **err) {
    std::vector<std::string> names;
    // A missing platform directory reads as one without entries, so it gives an empty list and not
    // a null.
    if (int e = install::subdirectories(area + "/platform", names)) {
        if (err)
            *err = install_error_new(INSTALL_READ_FAILED,
                                     ("cannot read " + area + "/platform: " + std::strerror(e)).c_str());
        return nullptr;
    }
    auto *list = static_cast<platform_list *>(std::calloc(1, sizeof(platform_list)));
    platform_entry **tail = &list->first;
    for (const auto &n : names) {
        auto *p = static_cast<platform_entry *>(std::calloc(1, sizeof(platform_entry)));
        p->name = install::dup(n);
        *tail = p;
        tail = &p->next;
    }
    return list;
}

// imp_arch plays no part: the platforms lie in the service area, which all architectures of a
// service share. The other three names must be set.
std::string area_of(const os_service *svc) {
    return install::area_name(svc->inst_set_arch, svc->os_prod, svc->os_version);
}

}  // namespace

// The directories decide what is installed, and the table only adds locales and metaclusters. The
// area x86.Demo_1.2 with the roots x86.m1.Demo_1.2 and x86.m2.Demo_1.2 gives two services, while
// an area without a root gives none. A recorded line whose area is gone is passed over.
service_list *list_installed_services(install_error **err) {
    std::string exec = INSTALL_EXEC_DIR;
    std::vector<std::string> areas, roots;
    if (int e = install::subdirectories(exec, areas))
        return fail(err, INSTALL_READ_FAILED, "cannot read " + exec + ": " + std::strerror(e));
    if (int e = install::subdirectories(exec + "/kvm", roots))
        return fail(err, INSTALL_READ_FAILED, "cannot read " + exec + "/kvm: " + std::strerror(e));
    std::vector<TableLine> recorded;
    std::string text;
    if (int code = install::read_table(exec + "/" + INSTALL_TABLE, true, recorded, text))
        return fail(err, code, text);

    Builder b;
    if (!b.list) return fail(err, INSTALL_READ_FAILED, "out of memory");
    // A service is a root area together with the service area it belongs to.
    for (const auto &area : areas) {
        std::string isa, prod, version;
        // Skips what is not a service area, such as the kvm directory itself, whose name has no
        // dot.
        if (!install::parse_area_name(area, isa, prod, version)) continue;
        for (const auto &root : roots) {
            std::string risa, arch, rprod, rversion;
            if (install::parse_root_name(root, risa, arch, rprod, rversion) && risa == isa && rprod == prod &&
                rversion == version)
                b.service(isa, arch, prod, version);
        }
        // Stands outside the loop over the roots, so the items appear once however many
        // architectures the service has.
        for (const auto &l : recorded)
            if (l.isa == isa && l.prod == prod && l.version == version) b.items(l);
    }
    return b.list;
}

// Goes by the table of the media alone and does not look at their trees;
// validate_service_modification is what checks those. Unlike on the server, a missing table is an
// error.
service_list *list_available_services(const char *media, install_error **err) {
    std::vector<TableLine> lines;
    std::string text;
    if (int code = install::read_table(std::string(media) + "/" + INSTALL_TABLE, false, lines, text))
        return fail(err, code, text);
    Builder b;
    if (!b.list) return fail(err, INSTALL_READ_FAILED, "out of memory");
    for (const auto &l : lines) {
        // A line with the architectures m1 and m2 gives two services but one set of items.
        for (const auto &arch : l.archs) b.service(l.isa, arch, l.prod, l.version);
        b.items(l);
    }
    return b.list;
}

platform_list *list_installed_svc_platforms(const os_service *svc, install_error **err) {
    return platforms_in(std::string(INSTALL_EXEC_DIR) + "/" + area_of(svc), err);
}

// Media keep their service areas under exec, with the same names as on the server.
platform_list *list_avail_svc_platforms(const char *media, const os_service *svc, install_error **err) {
    return platforms_in(std::string(media) + "/exec/" + area_of(svc), err);
}

void free_platform_list(platform_list *list) {
    if (!list) return;
    for (platform_entry *p = list->first; p;) {
        // The link has to be read before its entry is freed.
        platform_entry *next = p->next;
        std::free(p->name);
        std::free(p);
        p = next;
    }
    std::free(list);
}

namespace {

void free_items(install_item *i) {
    while (i) {
        install_item *next = i->next;
        // second is null for a locale, which free accepts. The cast is needed because the item
        // declares its strings const.
        for (const char *s : {i->name, i->second, i->os_prod, i->os_version, i->inst_set_arch})
            std::free(const_cast<char *>(s));
        std::free(i);
        i = next;
    }
}

}  // namespace

// Releases all that Builder allocated, the strings of each entry included. A null list is
// accepted, so the result of a failed listing can be passed as it is.
void free_service_list(service_list *list) {
    if (!list) return;
    for (os_service *s = list->first; s;) {
        os_service *next = s->next;
        for (char *f : {s->os_prod, s->os_version, s->inst_set_arch, s->imp_arch}) std::free(f);
        std::free(s);
        s = next;
    }
    free_items(list->locales);
    free_items(list->metaclusters);
    std::free(list);
}
