// The side of the launcher library that a started tool uses: the invocation
// handle, object names, and starting another registered tool.
#include "launcher.h"
#include "util.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using launcher::guarded;

struct admi_handle {
    int nameservice;
    int transport;
    char *class_;  // the launcher's "class"; the trailing _ only dodges C++
    char *method;
    char *object;
    char *class_of_object;
    void *display_coords;
};

namespace {

// An object name has at most this many levels: its class and 63 ancestors.
constexpr std::size_t kMaxLevels = 64;
// va_make_object_from_values takes at most this many inline pairs.
constexpr std::size_t kMaxPairs = 64;
constexpr std::size_t kParentBuffer = 1024;

// A copy of the variable into *field (left null when unset); false when
// memory runs out.
bool copy_env(const char *name, char **field) {
    const char *value = std::getenv(name);
    if (!value) return true;
    *field = strdup(value);
    return *field != nullptr;
}

bool parent_of(const std::string &class_, std::string &parent) {
    char buf[kParentBuffer];
    if (admc_get_parentname(class_.c_str(), buf, sizeof buf) != ADMI_SUCCESS) return false;
    parent = buf;
    return true;
}

std::vector<std::string> split_components(const std::string &object) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = object.find(':', start);
        if (colon == std::string::npos) {
            parts.push_back(object.substr(start));
            return parts;
        }
        parts.push_back(object.substr(start, colon - start));
        start = colon + 1;
    }
}

// The class of the object a method works on: the class itself for an
// instance method, the class's container (its parent) for a class method.
char *find_class_of_object(const char *class_, const char *method) {
    switch (adma_get_method_type(class_, method)) {
        case ADMA_INSTANCE_METHOD:
            return strdup(class_);
        case ADMA_CLASS_METHOD: {
            char parent[kParentBuffer];
            if (admc_get_parentname(class_, parent, sizeof parent) != ADMI_SUCCESS) return nullptr;
            return strdup(parent);
        }
        default:
            return nullptr;
    }
}

bool set_or_unset(const char *name, const char *value) {
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

}  // namespace

extern "C" {

admi_handle *admin_initialize(int *, char **) {
    admi_handle *h = static_cast<admi_handle *>(std::calloc(1, sizeof *h));
    if (!h) return nullptr;

    // An unknown name-service word counts as the local files, "ufs".
    const char *ns = std::getenv("_ADMIN_NAMESERVICE");
    int code = ns ? string_to_nameservice(ns) : -1;
    h->nameservice = !ns ? -1 : code < 0 ? ADMI_NS_UFS : code;
    // Every transport word, known or not, means the one transport there is.
    h->transport = std::getenv("_ADMIN_TRANSPORT") ? 0 : -1;

    if (!copy_env("_ADMIN_CLASS", &h->class_) || !copy_env("_ADMIN_METHOD", &h->method) ||
        !copy_env("_ADMIN_OBJECT", &h->object)) {
        admi_free_handle(h);
        return nullptr;
    }
    if (h->class_ && h->method) h->class_of_object = find_class_of_object(h->class_, h->method);
    return h;
}

int admi_get_nameservice(const admi_handle *h) { return h ? h->nameservice : 0; }
int admi_get_transport(const admi_handle *h) { return h ? h->transport : 0; }
const char *admi_get_class(const admi_handle *h) { return h ? h->class_ : nullptr; }
const char *admi_get_method(const admi_handle *h) { return h ? h->method : nullptr; }
const char *admi_get_object(const admi_handle *h) { return h ? h->object : nullptr; }
const char *admi_get_class_of_object(const admi_handle *h) { return h ? h->class_of_object : nullptr; }
void *admi_get_display_coords(const admi_handle *h) { return h ? h->display_coords : nullptr; }

void admi_free_handle(admi_handle *h) {
    if (!h) return;
    std::free(h->class_);
    std::free(h->method);
    std::free(h->object);
    std::free(h->class_of_object);
    std::free(h->display_coords);
    std::free(h);
}

int admin_execute_method(const char *nameservice, const char *transport, const char *class_,
                         const char *method, const char *object) {
    return guarded(ADMI_FAILURE, [&] {
        if (!nameservice || !transport || !class_ || !method) return ADMI_NULL_ARG;

        std::vector<char> executable(1024);
        int rc;
        while ((rc = adma_get_executable(class_, method, executable.data(), executable.size())) ==
               ADMI_TRUNCATED)
            executable.resize(executable.size() * 2);
        if (rc != ADMI_SUCCESS) return ADMI_FAILURE;

        // No object is told to the started tool as no _ADMIN_OBJECT at all, the
        // same as a launch without a selection.
        if (!set_or_unset("_ADMIN_NAMESERVICE", nameservice) ||
            !set_or_unset("_ADMIN_TRANSPORT", transport) || !set_or_unset("_ADMIN_CLASS", class_) ||
            !set_or_unset("_ADMIN_METHOD", method) || !set_or_unset("_ADMIN_OBJECT", object))
            return ADMI_FAILURE;

        pid_t pid = fork();
        if (pid < 0) return ADMI_FAILURE;
        if (pid == 0) {
            execlp(executable.data(), executable.data(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // Reap a child that failed at once; one still running is the caller's.
        int status;
        while (waitpid(pid, &status, WNOHANG) < 0 && errno == EINTR) {}
        return ADMI_SUCCESS;
    });
}

int get_value_from_object(char *dst, size_t dst_len, const char *class_of_object, const char *object,
                          const char *wanted_class) {
    return guarded(ADMI_FAILURE, [&] {
        if (!dst || dst_len == 0 || !class_of_object || !object || !wanted_class) return ADMI_NULL_ARG;
        const std::string name(object);
        std::string value;

        if (std::strcmp(wanted_class, class_of_object) == 0) {
            std::string parent;
            if (!parent_of(class_of_object, parent)) return ADMI_FAILURE;
            // A top-level value is the whole name, ":" and all.
            if (parent == ADMC_ROOT) {
                value = name;
            } else {
                std::size_t colon = name.rfind(':');
                if (colon == std::string::npos) return ADMI_FAILURE;
                value = name.substr(colon + 1);
            }
        } else {
            if (name.find(':') == std::string::npos) return ADMI_FAILURE;
            const std::vector<std::string> parts = split_components(name);
            std::size_t index = parts.size() - 1;
            std::string class_ = class_of_object;
            // "ROOT" has no entry, so a class that is no ancestor fails here.
            while (class_ != wanted_class) {
                std::string parent;
                if (!parent_of(class_, parent) || index == 0) return ADMI_FAILURE;
                --index;
                class_ = parent;
            }
            value = parts[index];
        }
        return launcher::copy_out(value, dst, dst_len);
    });
}

int make_object_from_values(char *dst, size_t dst_len, const char *class_, const char *value,
                            const char *const *classes, const char *const *values, int count) {
    return guarded(ADMI_FAILURE, [&] {
        if (!dst || dst_len == 0 || !class_) return ADMI_NULL_ARG;
        if (count < 0 || (count > 0 && (!classes || !values))) return ADMI_NULL_ARG;

        struct Level {
            std::string class_;
            const char *value;
        };
        std::vector<Level> levels{{class_, value}};
        for (;;) {
            std::string parent;
            if (!parent_of(levels.back().class_, parent)) return ADMI_FAILURE;
            if (parent == ADMC_ROOT) break;
            if (levels.size() == kMaxLevels) return ADMI_FAILURE;
            levels.push_back({parent, nullptr});
        }

        // The object's own level takes only `value`; each pair names an ancestor.
        for (int i = 0; i < count; ++i)
            for (std::size_t l = 1; l < levels.size(); ++l)
                if (classes[i] && levels[l].class_ == classes[i]) {
                    levels[l].value = values[i];
                    break;
                }

        std::string composed;
        for (std::size_t l = levels.size(); l-- > 0;) {
            if (levels[l].value) composed += levels[l].value;
            if (l) composed += ':';
        }
        return launcher::copy_out(composed, dst, dst_len);
    });
}

int va_make_object_from_values(char *dst, size_t dst_len, const char *class_, const char *value, ...) {
    std::vector<const char *> classes, values;
    try {
        classes.reserve(kMaxPairs);
        values.reserve(kMaxPairs);
    } catch (...) {
        return ADMI_FAILURE;
    }
    bool too_many = false;
    va_list ap;
    va_start(ap, value);
    while (const char *name = va_arg(ap, const char *)) {
        const char *v = va_arg(ap, const char *);
        if (classes.size() == kMaxPairs) {
            too_many = true;
            break;
        }
        classes.push_back(name);
        values.push_back(v);
    }
    va_end(ap);
    if (too_many) return ADMI_FAILURE;
    return make_object_from_values(dst, dst_len, class_, value, classes.data(), values.data(),
                                   static_cast<int>(classes.size()));
}

}  // extern "C"
