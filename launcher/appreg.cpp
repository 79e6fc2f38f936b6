// The application registry: for each class and method, the executable, the
// method type and the name services it may be used under.
#include "launcher.h"
#include "util.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

using launcher::Entry;
using launcher::guarded;

namespace {

enum { kClass, kMethod, kExecutable, kType, kNameservices };

// The first entry for class_ and method: 0, -101 for a null key, -199 when
// the registry is unreadable or has no such entry.
int find_app(const char *class_, const char *method, Entry &found) {
    if (!class_ || !method) return ADMI_NULL_ARG;
    std::vector<Entry> entries;
    if (!launcher::read_entries(ADMA_REGISTRY, launcher::kAppFields, entries)) return ADMI_FAILURE;
    for (Entry &e : entries)
        if (e[kClass] == class_ && e[kMethod] == method) {
            found = std::move(e);
            return ADMI_SUCCESS;
        }
    return ADMI_FAILURE;
}

bool same_pair(const Entry &e, const char *class_, const char *method) {
    return e[kClass] == class_ && e[kMethod] == method;
}

char **methods_of_type(const char *class_, int *count_out, int type) {
    if (!class_ || !count_out) return nullptr;
    *count_out = 0;
    std::vector<Entry> entries;
    if (!launcher::read_entries(ADMA_REGISTRY, launcher::kAppFields, entries)) return nullptr;
    std::vector<const std::string *> names;
    for (const Entry &e : entries)
        if (e[kClass] == class_ && string_to_method(e[kType].c_str()) == type) names.push_back(&e[kMethod]);
    // Null-terminated as well: an empty answer is then still an array, not
    // taken for a failure.
    char **list = launcher::dup_list(names);
    if (!list) return nullptr;
    *count_out = static_cast<int>(names.size());
    return list;
}

}  // namespace

extern "C" {

// The registry line of a new pair, or the code that refuses its values.
static int app_line(const char *class_, const char *method, const char *executable, int method_type,
                    const int *nameservices, int count, Entry &line) {
    for (const char *field : {class_, method, executable})
        if (int rc = launcher::check_word(field)) return rc;
    if (count < 0 || (count > 0 && !nameservices)) return ADMI_NULL_ARG;

    // An empty list is written "unknown": the line keeps its five fields and
    // reads back as the single code -1, valid under no name service.
    std::string services;
    for (int i = 0; i < count; ++i) {
        if (i) services += ',';
        services += nameservice_to_string(nameservices[i]);
    }
    if (services.empty()) services = nameservice_to_string(-1);
    if (int rc = launcher::check_word(services)) return rc;
    line = {class_, method, executable, method_to_string(method_type), services};
    return ADMI_SUCCESS;
}

int adma_register(const char *class_, const char *method, const char *executable, int method_type,
                  const int *nameservices, int count) {
    return guarded(ADMI_FAILURE, [&] {
        if (!class_ || !method || !executable) return ADMI_NULL_ARG;
        return launcher::rewrite_registry(
            ADMA_REGISTRY, launcher::kAppFields, [&](std::vector<Entry> &entries, bool &keep_old) {
                // A registered pair is reported as such whatever the new values.
                keep_old = true;
                for (const Entry &e : entries)
                    if (same_pair(e, class_, method)) return ADMI_REGISTERED;
                Entry line;
                if (int rc = app_line(class_, method, executable, method_type, nameservices, count, line))
                    return rc;
                keep_old = false;
                entries.push_back(line);
                return ADMI_SUCCESS;
            });
    });
}

int adma_unregister(const char *class_, const char *method) {
    return guarded(ADMI_FAILURE, [&] {
        if (!class_ || !method) return ADMI_NULL_ARG;
        return launcher::rewrite_registry(
            ADMA_REGISTRY, launcher::kAppFields, [&](std::vector<Entry> &entries, bool &) {
                std::size_t before = entries.size();
                std::erase_if(entries, [&](const Entry &e) { return same_pair(e, class_, method); });
                return entries.size() < before ? ADMI_SUCCESS : ADMI_NOT_REGISTERED;
            });
    });
}

int adma_get_executable(const char *class_, const char *method, char *dst, size_t len) {
    return guarded(ADMI_FAILURE, [&] {
        if (!dst || len == 0) return ADMI_NULL_ARG;
        Entry e;
        if (int rc = find_app(class_, method, e)) return rc;
        return launcher::copy_out(e[kExecutable], dst, len);
    });
}

int adma_get_method_type(const char *class_, const char *method) {
    return guarded(-1, [&] {
        Entry e;
        int rc = find_app(class_, method, e);
        if (rc == ADMI_NULL_ARG) return rc;
        return rc ? -1 : string_to_method(e[kType].c_str());
    });
}

int *adma_get_valid_nameservices(const char *class_, const char *method, int *count_out) {
    return guarded<int *>(nullptr, [&]() -> int * {
        if (!count_out) return nullptr;
        *count_out = 0;
        Entry e;
        if (find_app(class_, method, e) != 0) return nullptr;
        std::vector<int> codes;
        const std::string &field = e[kNameservices];
        std::size_t start = 0;
        for (;;) {
            std::size_t comma = field.find(',', start);
            codes.push_back(string_to_nameservice(
                field.substr(start, comma == std::string::npos ? comma : comma - start).c_str()));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        int *list = static_cast<int *>(std::malloc(codes.size() * sizeof(int)));
        if (!list) return nullptr;
        std::memcpy(list, codes.data(), codes.size() * sizeof(int));
        *count_out = static_cast<int>(codes.size());
        return list;
    });
}

char **adma_get_class_methods(const char *class_, int *count_out) {
    return guarded<char **>(nullptr, [&] { return methods_of_type(class_, count_out, ADMA_CLASS_METHOD); });
}

char **adma_get_instance_methods(const char *class_, int *count_out) {
    return guarded<char **>(nullptr,
                            [&] { return methods_of_type(class_, count_out, ADMA_INSTANCE_METHOD); });
}

// Editing an entry in place was never offered: a tool is re-registered
// instead.
int adma_unregister_class(const char *) { return ADMI_FAILURE; }
int adma_set_executable(const char *, const char *, const char *) { return ADMI_FAILURE; }
int adma_set_method_type(const char *, const char *, int) { return ADMI_FAILURE; }
int adma_set_valid_nameservices(const char *, const char *, const int *, int) { return ADMI_FAILURE; }

}  // extern "C"
