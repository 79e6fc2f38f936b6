// admreg: registers tools and classes with the launcher, and reads the
// registries and object names, for scripts and administrators.
#include "launcher.h"
#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>
#include <vector>

namespace {

const char kUsage[] =
    "usage: admreg app register CLASS METHOD EXECUTABLE class|instance "
    "NS[,NS...]\n"
    "       admreg app unregister CLASS METHOD\n"
    "       admreg app show CLASS METHOD\n"
    "       admreg app methods CLASS class|instance\n"
    "       admreg class register CLASS DISPLAY PARENT|- CLASSICON xbm|cde "
    "INSTICON xbm|cde [REATTACH...]\n"
    "       admreg class unregister CLASS\n"
    "       admreg class show CLASS\n"
    "       admreg class children CLASS\n"
    "       admreg class root\n"
    "       admreg object value CLASS_OF_OBJECT OBJECT WANTED_CLASS\n"
    "       admreg object make CLASS VALUE [ANCESTOR=VALUE...]\n";

// The exit status for a wrong command line is 2, which scripts can tell from the 1 that fail
// returns for an operation that was tried and failed.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int usage(const char *what, const char *word) {
    std::fprintf(stderr, "admreg: %s: %s\n", what, word);
    return usage();
}

// Reports a failed operation: its code, with what the command knows of the
// cause where it knows more than the code says.
int fail(int code, const std::string &why = "") {
    std::fprintf(stderr, "admreg: %d %s\n", code, why.empty() ? admin_result_text(code) : why.c_str());
    return 1;
}

// Why REGISTRY cannot be read, or "" when it can.
std::string unreadable(const char *registry) {
    // The file is opened only to learn the system's reason from errno; nothing is read. The
    // callers do this after their own operation has failed, so the answer describes the registry
    // at this later moment.
    int fd = open(registry, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return "";
    }
    return std::string("cannot read the registry ") + registry + ": " + std::strerror(errno);
}

// The result of a change of REGISTRY that would write FIELDS.
int changed(int code, const char *registry, std::initializer_list<const char *> fields) {
    // Only ADMI_FAILURE has several possible causes; other codes go out with their own text. The
    // causes are tried in order, and the first one found is kept: an unreadable registry, then a
    // refused field, and a failed rewrite when neither applies.
    if (code != ADMI_FAILURE) return code == ADMI_SUCCESS ? 0 : fail(code);
    std::string why = unreadable(registry);
    for (const char *f : fields)
        if (why.empty() && f && *f && launcher::check_word(f) == ADMI_FAILURE)
            why = std::string("refused value \"") + f +
                  "\": a field holds no blanks or line ends and at most 255 "
                  "characters";
    if (why.empty()) why = std::string("cannot rewrite the registry ") + registry;
    return fail(code, why);
}

// The failure of a lookup of WHAT in REGISTRY.
int not_found(int code, const char *registry, const std::string &what) {
    // As in changed, only ADMI_FAILURE is looked into. If the registry can be read, the lookup
    // must have failed for want of an entry.
    if (code != ADMI_FAILURE) return fail(code);
    std::string why = unreadable(registry);
    return fail(code, why.empty() ? what + " is not registered" : why);
}

std::string app_key(char **argv) { return std::string("class ") + argv[1] + " method " + argv[2]; }

std::string class_key(const char *name) { return std::string("class ") + name; }

// Runs a getter with a growing buffer until the value fits.
template <typename F>
int get_string(std::string &out, F &&getter) {
    // The buffer doubles from 256 to 512, 1024 and so on for as long as the getter answers
    // ADMI_TRUNCATED. Any other code ends the loop, and out is left as it was unless that code is
    // ADMI_SUCCESS.
    std::vector<char> buf(256);
    int rc;
    while ((rc = getter(buf.data(), buf.size())) == ADMI_TRUNCATED) buf.resize(buf.size() * 2);
    if (rc == ADMI_SUCCESS) out = buf.data();
    return rc;
}

// Takes over the list: each string and then the array itself is freed here, so the caller must not
// touch it afterwards. The strings and the array must come from malloc.
void print_list(char **list, int count) {
    for (int i = 0; i < count; ++i) {
        std::puts(list[i]);
        std::free(list[i]);
    }
    std::free(list);
}

int app(int argc, char **argv) {
    const std::string op = argv[0];
    // argv[0] is the operation, so argc counts it as well: 6 stands for "register" and its five
    // operands.
    if (op == "register" && argc == 6) {
        int type = string_to_method(argv[4]);
        if (type < 0) return usage("not a method type", argv[4]);
        std::vector<int> services;
        std::string list = argv[5];
        // Splits at the commas. For "a,b" the first pass finds the comma at 1, takes "a" and sets
        // start to 2; the second finds no comma, takes the rest, "b", and stops. An empty word, as
        // in "a,,b", is looked up like any other.
        for (std::size_t start = 0;;) {
            std::size_t comma = list.find(',', start);
            std::string word = list.substr(start, comma == std::string::npos ? comma : comma - start);
            int code = string_to_nameservice(word.c_str());
            if (code < 0) return usage("not a name service", word.c_str());
            services.push_back(code);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // The words in braces serve only to explain a failure. The method type and the services
        // are not among them, since they were already checked above.
        return changed(adma_register(argv[1], argv[2], argv[3], type, services.data(),
                                     static_cast<int>(services.size())),
                       ADMA_REGISTRY, {argv[1], argv[2], argv[3]});
    }
    if (op == "unregister" && argc == 3) return changed(adma_unregister(argv[1], argv[2]), ADMA_REGISTRY, {});
    if (op == "show" && argc == 3) {
        std::string executable;
        if (int rc = get_string(executable, [&](char *dst, size_t len) {
                return adma_get_executable(argv[1], argv[2], dst, len);
            }))
            return not_found(rc, ADMA_REGISTRY, app_key(argv));
        int count = 0;
        int *services = adma_get_valid_nameservices(argv[1], argv[2], &count);
        // A null list carries no code of its own, so ADMI_FAILURE is passed to have not_found look
        // for the cause.
        if (!services) return not_found(ADMI_FAILURE, ADMA_REGISTRY, app_key(argv));
        std::string words;
        for (int i = 0; i < count; ++i)
            words += (i ? "," : "") + std::string(nameservice_to_string(services[i]));
        std::free(services);
        std::printf("%s %s %s\n", executable.c_str(),
                    method_to_string(adma_get_method_type(argv[1], argv[2])), words.c_str());
        return 0;
    }
    if (op == "methods" && argc == 3) {
        int type = string_to_method(argv[2]);
        if (type < 0) return usage("not a method type", argv[2]);
        int count = 0;
        char **list = type == ADMA_CLASS_METHOD ? adma_get_class_methods(argv[1], &count)
                                                : adma_get_instance_methods(argv[1], &count);
        // A class without methods gives an empty list, not a null one, so it prints nothing and
        // succeeds. Null is a real failure; if the registry turns out to be readable, fail falls
        // back on the text of the code.
        if (!list) return fail(ADMI_FAILURE, unreadable(ADMA_REGISTRY));
        print_list(list, count);
        return 0;
    }
    return usage();
}

int klass(int argc, char **argv) {
    const std::string op = argv[0];
    if (op == "register" && argc >= 8) {
        int class_icon_type = string_to_icon(argv[5]);
        if (class_icon_type < 0) return usage("not an icon type", argv[5]);
        int instance_icon_type = string_to_icon(argv[7]);
        if (instance_icon_type < 0) return usage("not an icon type", argv[7]);
        // The operands from index 8 on are the optional REATTACH names; with exactly 8 words the
        // range is empty. The null added next ends the list, because admc_register gets no count
        // and walks until it meets one.
        std::vector<const char *> reattach(argv + 8, argv + argc);
        reattach.push_back(nullptr);
        // A null parent makes admc_register record the class directly under ADMC_ROOT. changed
        // skips the null when it looks for a refused field.
        const char *parent = std::strcmp(argv[3], "-") == 0 ? nullptr : argv[3];
        return changed(admc_register(argv[1], argv[2], parent, reattach.data(), argv[4], class_icon_type,
                                     argv[6], instance_icon_type),
                       ADMC_REGISTRY, {argv[1], argv[2], parent, argv[4], argv[6]});
    }
    if (op == "unregister" && argc == 2) return changed(admc_unregister(argv[1]), ADMC_REGISTRY, {});
    if (op == "show" && argc == 2) {
        const char *c = argv[1];
        std::string display, parent, class_icon, instance_icon;
        // Each lookup runs only if those before it succeeded, so rc keeps the first failure.
        // Nothing is printed until all four strings are there, and a failure therefore leaves no
        // partial line on the output.
        int rc =
            get_string(display, [&](char *dst, size_t len) { return admc_get_displayname(c, dst, len); });
        if (!rc)
            rc = get_string(parent, [&](char *dst, size_t len) { return admc_get_parentname(c, dst, len); });
        if (!rc)
            rc = get_string(class_icon,
                            [&](char *dst, size_t len) { return admc_get_classicon(c, dst, len); });
        if (!rc)
            rc = get_string(instance_icon,
                            [&](char *dst, size_t len) { return admc_get_instanceicon(c, dst, len); });
        if (rc) return not_found(rc, ADMC_REGISTRY, class_key(c));
        std::printf("%s %s %s %s %s %s\n", display.c_str(), parent.c_str(), class_icon.c_str(),
                    icon_to_string(admc_get_classicontype(c)), instance_icon.c_str(),
                    icon_to_string(admc_get_instanceicontype(c)));
        return 0;
    }
    if (op == "children" && argc == 2) {
        char **list = admc_get_children(argv[1]);
        if (!list) return not_found(ADMI_FAILURE, ADMC_REGISTRY, class_key(argv[1]));
        // admc_get_children returns no count, only a null after the last name, while print_list
        // needs the number.
        int count = 0;
        while (list[count]) ++count;
        print_list(list, count);
        return 0;
    }
    if (op == "root" && argc == 1) {
        std::string root;
        if (int rc = get_string(root, [](char *dst, size_t len) { return admc_find_rootclass(dst, len); })) {
            // -101 here means the registry could not be opened.
            std::string why = unreadable(ADMC_REGISTRY);
            // For any other code why stays empty here, and fail then prints the text of the code.
            if (why.empty() && rc == ADMI_FAILURE) why = "no registered class has the parent ROOT";
            return fail(rc, why);
        }
        std::puts(root.c_str());
        return 0;
    }
    return usage();
}

int object(int argc, char **argv) {
    const std::string op = argv[0];
    if (op == "value" && argc == 4) {
        std::string value;
        if (int rc = get_string(value, [&](char *dst, size_t len) {
                return get_value_from_object(dst, len, argv[1], argv[2], argv[3]);
            }))
            return fail(rc);
        std::puts(value.c_str());
        return 0;
    }
    if (op == "make" && argc >= 3) {
        std::vector<std::string> names, values;
        for (int i = 3; i < argc; ++i) {
            // The split is at the first '=', so "A=b=c" gives the name "A" and the value "b=c". A
            // value may be empty, but the sign must be there.
            const char *eq = std::strchr(argv[i], '=');
            if (!eq) return usage("not ANCESTOR=VALUE", argv[i]);
            names.emplace_back(argv[i], static_cast<std::size_t>(eq - argv[i]));
            values.emplace_back(eq + 1);
        }
        // The pointers are collected only now that names and values have stopped growing. Growth
        // moves the strings, and a short string may keep its characters inside the object, so
        // pointers taken in the loop above could be left dangling.
        std::vector<const char *> name_ptrs, value_ptrs;
        for (std::size_t i = 0; i < names.size(); ++i) {
            name_ptrs.push_back(names[i].c_str());
            value_ptrs.push_back(values[i].c_str());
        }
        std::string made;
        if (int rc = get_string(made, [&](char *dst, size_t len) {
                return make_object_from_values(dst, len, argv[1], argv[2], name_ptrs.data(),
                                               value_ptrs.data(), static_cast<int>(names.size()));
            }))
            return fail(rc);
        std::puts(made.c_str());
        return 0;
    }
    return usage();
}

int run(int argc, char **argv) {
    // Both an area and an operation are required, which is why app, klass and object can read
    // argv[0] unchecked. "admreg class root" has argc 3 here and reaches klass with argc 1.
    if (argc < 3) return usage();
    const std::string area = argv[1];
    if (area == "app") return app(argc - 2, argv + 2);
    if (area == "class") return klass(argc - 2, argv + 2);
    if (area == "object") return object(argc - 2, argv + 2);
    return usage();
}

}  // namespace

int main(int argc, char **argv) {
    // The status is held back until stdout is flushed: buffered output to a full disk, for
    // example, may fail only then, after run has already returned 0.
    int status = run(argc, argv);
    // Output that did not reach its file is a failure, not a result.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "admreg: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}
