// The class registry: the class tree with each class's display name,
// parent and icons.
#include "launcher.h"
#include "util.h"

#include <initializer_list>

using launcher::Entry;
using launcher::guarded;

namespace {

// Positions of the fields in an entry. class_line fills its entry in this same order, so the two
// must change together, and registries already written depend on the order too.
enum { kClass, kDisplayName, kParent, kClassIcon, kClassIconType, kInstanceIcon, kInstanceIconType };

// The first entry with the name wins. An unreadable registry and a missing class both give
// ADMI_FAILURE; a caller that must tell them apart has to check the file itself, as admreg does.
int find_class(const char *class_, Entry &found) {
    if (!class_) return ADMI_NULL_ARG;
    std::vector<Entry> entries;
    if (!launcher::read_entries(ADMC_REGISTRY, launcher::kClassFields, entries)) return ADMI_FAILURE;
    for (Entry &e : entries)
        if (e[kClass] == class_) {
            found = std::move(e);
            return ADMI_SUCCESS;
        }
    return ADMI_FAILURE;
}

int get_field(const char *class_, int field, char *dst, size_t len) {
    if (!dst || len == 0) return ADMI_NULL_ARG;
    Entry e;
    if (int rc = find_class(class_, e)) return rc;
    // The code from copy_out goes straight to the caller. admreg's get_string retries with a
    // larger buffer on ADMI_TRUNCATED, and each retry reads the registry again.
    return launcher::copy_out(e[field], dst, len);
}

int get_icon_type(const char *class_, int field) {
    Entry e;
    int rc = find_class(class_, e);
    // A null class keeps its own code, while an unreadable registry or an unknown class becomes
    // -1. Callers that only want to know whether there is a type can test for a negative result.
    if (rc == ADMI_NULL_ARG) return rc;
    return rc ? -1 : string_to_icon(e[field].c_str());
}

// The list ends with a null pointer, and a null list counts as empty, so callers with nothing to
// name may pass either.
bool named_in(const std::string &name, const char *const *list) {
    for (; list && *list; ++list)
        if (name == *list) return true;
    return false;
}

}  // namespace

extern "C" {

// The registry line of a new class, or the code that refuses its values.
static int class_line(const char *class_, const char *display_name, const char *parent,
                      const char *class_icon, int class_icon_type, const char *instance_icon,
                      int instance_icon_type, Entry &line) {
    for (const char *field : {class_, display_name, class_icon, instance_icon})
        if (int rc = launcher::check_word(field)) return rc;
    // The parent is checked apart from the other fields because it alone may be null; ADMC_ROOT
    // then takes its place in the line.
    if (parent)
        if (int rc = launcher::check_word(parent)) return rc;
    line = {class_,
            display_name,
            parent ? parent : ADMC_ROOT,
            class_icon,
            icon_to_string(class_icon_type),
            instance_icon,
            icon_to_string(instance_icon_type)};
    return ADMI_SUCCESS;
}

int admc_register(const char *class_, const char *display_name, const char *parent,
                  const char *const *reattach, const char *class_icon, int class_icon_type,
                  const char *instance_icon, int instance_icon_type) {
    return guarded(ADMI_FAILURE, [&] {
        if (!class_ || !display_name || !class_icon || !instance_icon) return ADMI_NULL_ARG;
        return launcher::rewrite_registry(
            ADMC_REGISTRY, launcher::kClassFields, [&](std::vector<Entry> &entries, bool &keep_old) {
                // A registered class is reported as such whatever the new values.
                keep_old = true;
                // This search comes before class_line, so a name already taken gives
                // ADMI_REGISTERED even if, say, the new icon would be refused.
                for (const Entry &e : entries)
                    if (e[kClass] == class_) return ADMI_REGISTERED;
                Entry line;
                if (int rc = class_line(class_, display_name, parent, class_icon, class_icon_type,
                                        instance_icon, instance_icon_type, line))
                    return rc;
                // keep_old stays true on the paths that return an error with the entries
                // untouched, and is cleared just before the first change to them.
                keep_old = false;
                for (Entry &e : entries)
                    if (named_in(e[kClass], reattach)) e[kParent] = line[kParent];
                entries.push_back(line);
                return ADMI_SUCCESS;
            });
    });
}

int admc_unregister(const char *class_) {
    return guarded(ADMI_FAILURE, [&] {
        if (!class_) return ADMI_NULL_ARG;
        return launcher::rewrite_registry(
            ADMC_REGISTRY, launcher::kClassFields, [&](std::vector<Entry> &entries, bool &) {
                std::size_t before = entries.size();
                // Every entry with the name goes, should there be more than one, and the drop in
                // size tells whether there were any. Entries that name the class as their parent
                // are not changed.
                std::erase_if(entries, [&](const Entry &e) { return e[kClass] == class_; });
                return entries.size() < before ? ADMI_SUCCESS : ADMI_NOT_REGISTERED;
            });
    });
}

// Emptied through the same locked rewrite as every other change, so that a
// change running at the same time cannot bring the old entries back.
int admc_delete_registry(void) {
    return guarded(ADMI_FAILURE, [&] {
        return launcher::rewrite_registry(ADMC_REGISTRY, launcher::kClassFields,
                                          [](std::vector<Entry> &entries, bool &) {
                                              entries.clear();
                                              return ADMI_SUCCESS;
                                          });
    });
}

int admc_find_rootclass(char *dst, size_t len) {
    return guarded(ADMI_FAILURE, [&] {
        if (!dst || len == 0) return ADMI_NULL_ARG;
        std::vector<Entry> entries;
        // Unlike find_class, this does not answer ADMI_FAILURE for an unreadable registry. That
        // code is left for a registry that was read but has no root, and admreg's "root" operation
        // relies on the difference.
        if (!launcher::read_entries(ADMC_REGISTRY, launcher::kClassFields, entries)) return ADMI_NULL_ARG;
        // If several classes have the parent ADMC_ROOT, the first in the order of the entries is
        // the answer.
        for (const Entry &e : entries)
            if (e[kParent] == ADMC_ROOT) return launcher::copy_out(e[kClass], dst, len);
        return ADMI_FAILURE;
    });
}

int admc_get_displayname(const char *class_, char *dst, size_t len) {
    return guarded(ADMI_FAILURE, [&] { return get_field(class_, kDisplayName, dst, len); });
}

int admc_get_parentname(const char *class_, char *dst, size_t len) {
    return guarded(ADMI_FAILURE, [&] { return get_field(class_, kParent, dst, len); });
}

int admc_get_classicon(const char *class_, char *dst, size_t len) {
    return guarded(ADMI_FAILURE, [&] { return get_field(class_, kClassIcon, dst, len); });
}

int admc_get_instanceicon(const char *class_, char *dst, size_t len) {
    return guarded(ADMI_FAILURE, [&] { return get_field(class_, kInstanceIcon, dst, len); });
}

int admc_get_classicontype(const char *class_) {
    return guarded(-1, [&] { return get_icon_type(class_, kClassIconType); });
}

int admc_get_instanceicontype(const char *class_) {
    return guarded(-1, [&] { return get_icon_type(class_, kInstanceIconType); });
}

char **admc_get_children(const char *class_) {
    return guarded<char **>(nullptr, [&]() -> char ** {
        if (!class_) return nullptr;
        std::vector<Entry> entries;
        if (!launcher::read_entries(ADMC_REGISTRY, launcher::kClassFields, entries)) return nullptr;
        // Tells a class without children, which gives an empty list, from a name that is not
        // registered, which gives null. The scan covers all entries because a class may stand
        // after its children. A name that occurs only as a parent does not count as known.
        bool known = false;
        std::vector<const std::string *> children;
        for (const Entry &e : entries) {
            known = known || e[kClass] == class_;
            // These pointers lead into entries, which must therefore stay unchanged until dup_list
            // has run.
            if (e[kParent] == class_) children.push_back(&e[kClass]);
        }
        if (!known) return nullptr;
        return launcher::dup_list(children);
    });
}

// Editing a class in place was never offered: a class is re-registered
// instead.
int admc_set_displayname(const char *, const char *) { return ADMI_FAILURE; }
// The arguments are not looked at, so even a null one gives ADMI_FAILURE here and not
// ADMI_NULL_ARG; the same holds for the setters around it.
int admc_reparent(const char *, const char *) { return ADMI_FAILURE; }
int admc_set_classicon(const char *, const char *) { return ADMI_FAILURE; }
int admc_set_classicontype(const char *, int) { return ADMI_FAILURE; }
int admc_set_instanceicon(const char *, const char *) { return ADMI_FAILURE; }
int admc_set_instanceicontype(const char *, int) { return ADMI_FAILURE; }

}  // extern "C"
