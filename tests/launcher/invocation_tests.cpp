// The invocation handle, object names and starting a registered tool.
#include "launcher.h"
#include "registry_host.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

using lt::kApp;
using lt::read_file;
using lt::write_file;

namespace {

// The order counts: the handle test pairs these by index with the fields of its cases.
const char *const kVariables[] = {"_ADMIN_NAMESERVICE", "_ADMIN_TRANSPORT", "_ADMIN_CLASS", "_ADMIN_METHOD",
                                  "_ADMIN_OBJECT"};

// The chain D -> C -> B -> ROOT, and a class E that is its own parent.
const char kClasses[] =
    "B Bee ROOT b xbm b xbm\n"
    "C Cee B c xbm c xbm\n"
    "D Dee C d xbm d xbm\n"
    "E Eee E e xbm e xbm\n";

// Keeps an unset variable apart from one set to the empty string, and copies the text, since a
// later setenv may overwrite it.
std::optional<std::string> env(const char *name) {
    const char *v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// Lets EXPECT_EQ compare texts rather than addresses, with null equal only to null.
std::optional<std::string> opt(const char *s) { return s ? std::optional<std::string>(s) : std::nullopt; }

class Launcher : public lt::Registries {
protected:
    void SetUp() override {
        // The first text is the application registry, the second the class registry. N has a
        // method but no class entry, and "odd" is of a kind that is neither instance nor class,
        // for the cases where no class of the object can be found.
        reset(
            "C inst /x instance ufs\nC cls /x class ufs\nB top /x class ufs\n"
            "N cls /x class ufs\nC odd /x weird ufs\n",
            kClasses);
        // Other tests set these in the same process, and admin_execute_method leaves them set for
        // its caller, so each test has to start from none.
        for (const char *v : kVariables) unsetenv(v);
    }
};

using Invocation = Launcher;
using ObjectNames = Launcher;
using ExecuteMethod = Launcher;

}  // namespace

// The class of the object follows from the registered kind of the method. "inst" is an instance
// method of C, so its object belongs to C; "cls" is a class method, so its object belongs to C's
// parent B; for the top-level B the parent is ROOT. If either registry lacks the entry, the answer
// is null. For the name service, unset gives -1, while an unknown or empty name gives 0, the same
// as "ufs". Any transport that is set, even an empty one, gives 0.
TEST_F(Invocation, HandleFromEachCombinationOfVariables) {
    struct Case {
        const char *ns, *transport, *class_, *method, *object;
        int ns_code, transport_code;
        const char *class_of_object;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1, nullptr},
        {"ufs", nullptr, nullptr, nullptr, nullptr, 0, -1, nullptr},
        {"nis", "quib", nullptr, nullptr, nullptr, 1, 0, nullptr},
        {"nisplus", "other", nullptr, nullptr, nullptr, 2, 0, nullptr},
        {"dns", "", nullptr, nullptr, nullptr, 3, 0, nullptr},
        {"any", nullptr, nullptr, nullptr, nullptr, 4, -1, nullptr},
        {"bogus", nullptr, nullptr, nullptr, nullptr, 0, -1, nullptr},
        {"", nullptr, nullptr, nullptr, nullptr, 0, -1, nullptr},
        // Instance method: the object is one of the class's own.
        {"ufs", "quib", "C", "inst", "b1:c1", 0, 0, "C"},
        // Class method: the object is the class's container.
        {"ufs", "quib", "C", "cls", "b1", 0, 0, "B"},
        {nullptr, nullptr, "B", "top", nullptr, -1, -1, "ROOT"},
        // A class method of a class the class registry does not know.
        {nullptr, nullptr, "N", "cls", "x", -1, -1, nullptr},
        {nullptr, nullptr, "C", "odd", "x", -1, -1, nullptr},
        {nullptr, nullptr, "C", "none", "x", -1, -1, nullptr},
        {nullptr, nullptr, "C", nullptr, "x", -1, -1, nullptr},
        {nullptr, nullptr, nullptr, "inst", "x", -1, -1, nullptr},
    };
    for (const Case &c : cases) {
        const char *values[] = {c.ns, c.transport, c.class_, c.method, c.object};
        std::string label;
        // Every pass sets or unsets all five, because the pass before left each of them at
        // "changed".
        for (int i = 0; i < 5; ++i) {
            if (values[i])
                setenv(kVariables[i], values[i], 1);
            else
                unsetenv(kVariables[i]);
            label += std::string(values[i] ? values[i] : "-") + " ";
        }
        // Made anew for each case, since the count is passed by address and the array can be
        // written to.
        int argc = 1;
        char arg0[] = "tool";
        char *argv[] = {arg0, nullptr};
        admi_handle *h = admin_initialize(&argc, argv);
        ASSERT_NE(h, nullptr);
        // The handle keeps its own copies.
        for (const char *v : kVariables) setenv(v, "changed", 1);
        EXPECT_EQ(admi_get_nameservice(h), c.ns_code) << label;
        EXPECT_EQ(admi_get_transport(h), c.transport_code) << label;
        EXPECT_EQ(opt(admi_get_class(h)), opt(c.class_)) << label;
        EXPECT_EQ(opt(admi_get_method(h)), opt(c.method)) << label;
        EXPECT_EQ(opt(admi_get_object(h)), opt(c.object)) << label;
        EXPECT_EQ(opt(admi_get_class_of_object(h)), opt(c.class_of_object)) << label;
        EXPECT_EQ(admi_get_display_coords(h), nullptr);
        admi_free_handle(h);
    }

    // A null handle is accepted everywhere. Its two codes are 0, not the -1 that stands for an
    // unset variable, so by the code alone it looks like "ufs".
    EXPECT_EQ(admi_get_nameservice(nullptr), 0);
    EXPECT_EQ(admi_get_transport(nullptr), 0);
    EXPECT_EQ(admi_get_class(nullptr), nullptr);
    EXPECT_EQ(admi_get_method(nullptr), nullptr);
    EXPECT_EQ(admi_get_object(nullptr), nullptr);
    EXPECT_EQ(admi_get_class_of_object(nullptr), nullptr);
    EXPECT_EQ(admi_get_display_coords(nullptr), nullptr);
    admi_free_handle(nullptr);
}

// An object name holds one value per level of its class's chain, top level first, separated by
// ":". For class C the chain is B, C, so "b1:c1" gives b1 for B and c1 for C, while "c1" has too
// few values and fails. The length includes the terminator: "c1" fits in 3, and with 2 the result
// is -104 and the buffer holds "c". A class outside the chain or not registered gives -199, as
// does E, whose chain never reaches ROOT. Null arguments and a zero length give -101.
TEST_F(ObjectNames, ValueFromObject) {
    struct Case {
        const char *class_of_object, *object, *wanted;
        size_t len;
        int result;
        const char *value;
    } cases[] = {
        {"C", "b1:c1", "C", 64, 0, "c1"},
        {"C", "b1:c1", "B", 64, 0, "b1"},
        {"C", "b1:c1", "C", 3, 0, "c1"},
        {"C", "b1:c1", "C", 2, -104, "c"},
        {"C", "b1:c1", "B", 2, -104, "b"},
        {"C", "b1:c1", "D", 64, -199, nullptr},
        {"C", "b1:c1", "ROOT", 64, -199, nullptr},
        {"C", "b1:c1", "Q", 64, -199, nullptr},
        {"C", "c1", "C", 64, -199, nullptr},
        {"C", "c1", "B", 64, -199, nullptr},
        {"C", ":c1", "B", 64, 0, ""},
        {"C", "b1:", "C", 64, 0, ""},
        {"D", "b1:c1:d1", "B", 64, 0, "b1"},
        {"D", "b1:c1:d1", "C", 64, 0, "c1"},
        {"D", "b1:c1:d1", "D", 64, 0, "d1"},
        {"D", "c1:d1", "B", 64, -199, nullptr},
        // A top-level value is not split at ":".
        {"B", "x:y", "B", 64, 0, "x:y"},
        {"Q", "q1:q2", "Q", 64, -199, nullptr},
        {"E", "e1:e2", "B", 64, -199, nullptr},
        {nullptr, "b1:c1", "C", 64, -101, nullptr},
        {"C", nullptr, "C", 64, -101, nullptr},
        {"C", "b1:c1", nullptr, 64, -101, nullptr},
        {"C", "b1:c1", "C", 0, -101, nullptr},
    };
    for (const Case &c : cases) {
        char buf[64];
        std::string label = std::string(c.object ? c.object : "null") + " " + (c.wanted ? c.wanted : "null") +
                            " " + std::to_string(c.len);
        EXPECT_EQ(get_value_from_object(buf, c.len, c.class_of_object, c.object, c.wanted), c.result)
            << label;
        // The buffer is checked for a full or a cut-off value; after the other failures its
        // content is left open.
        if (c.value) {
            EXPECT_STREQ(buf, c.value) << label;
        }
    }
    EXPECT_EQ(get_value_from_object(nullptr, 8, "C", "b1:c1", "C"), -101);
}

// Each ancestor takes the value paired with its class, and one without a pair leaves its place
// empty: D with only C=c1 becomes ":c1:d1". Of two pairs for the same class the later wins, so b0
// then b1 gives "b1:c1". That name needs 6 bytes with its terminator; given 5, the call returns
// -104 and leaves "b1:c".
TEST_F(ObjectNames, MakeObjectFromValues) {
    struct Pair {
        const char *class_, *value;
    };
    struct Case {
        const char *class_, *value;
        std::vector<Pair> pairs;
        size_t len;
        int result;
        const char *name;
    } cases[] = {
        {"C", "c1", {{"B", "b1"}}, 64, 0, "b1:c1"},
        {"C", "c1", {}, 64, 0, ":c1"},
        {"D", "d1", {{"B", "b1"}, {"C", "c1"}}, 64, 0, "b1:c1:d1"},
        {"D", "d1", {{"C", "c1"}}, 64, 0, ":c1:d1"},
        {"C", "c1", {{"B", "b0"}, {"B", "b1"}}, 64, 0, "b1:c1"},
        // The object's own level is never matched; strangers are ignored.
        {"C", "c1", {{"C", "cx"}, {"Q", "q"}}, 64, 0, ":c1"},
        {"B", "x:y", {{"B", "b"}}, 64, 0, "x:y"},
        {"C", nullptr, {{"B", "b1"}}, 64, 0, "b1:"},
        {"C", "c1", {{"B", "b1"}}, 6, 0, "b1:c1"},
        {"C", "c1", {{"B", "b1"}}, 5, -104, "b1:c"},
        {"Q", "q", {}, 64, -199, nullptr},
        {"E", "e", {}, 64, -199, nullptr},
        {nullptr, "c1", {}, 64, -101, nullptr},
        {"C", "c1", {}, 0, -101, nullptr},
    };
    for (const Case &c : cases) {
        // The function takes classes and values as two parallel arrays with a count, so the pairs
        // are taken apart here.
        std::vector<const char *> classes, values;
        for (const Pair &p : c.pairs) {
            classes.push_back(p.class_);
            values.push_back(p.value);
        }
        std::string label = std::string(c.class_ ? c.class_ : "null") + " " + std::to_string(c.pairs.size()) +
                            " " + std::to_string(c.len);
        char buf[64];
        EXPECT_EQ(make_object_from_values(buf, c.len, c.class_, c.value, classes.data(), values.data(),
                                          static_cast<int>(classes.size())),
                  c.result)
            << label;
        if (c.name) {
            EXPECT_STREQ(buf, c.name) << label;
        }

        // The inline form ends at the first null class name.
        classes.resize(2, nullptr);
        // The call below always passes two pairs, so shorter lists are filled up with nulls. No
        // case has more than two, so none is cut. This has to come after the array form, which
        // takes its count from the size of the vector.
        values.resize(2, nullptr);
        // A buffer of its own, so that the array form's result cannot be mistaken for this one's.
        char va_buf[64];
        EXPECT_EQ(va_make_object_from_values(va_buf, c.len, c.class_, c.value, classes[0], values[0],
                                             classes[1], values[1], nullptr),
                  c.result)
            << label;
        if (c.name) {
            EXPECT_STREQ(va_buf, c.name) << label;
        }
    }

    char buf[8];
    // A count of 1 needs both arrays, and a negative count is refused even when both are there.
    const char *one[] = {"B"};
    EXPECT_EQ(make_object_from_values(nullptr, 8, "C", "c1", nullptr, nullptr, 0), -101);
    EXPECT_EQ(make_object_from_values(buf, sizeof buf, "C", "c1", nullptr, one, 1), -101);
    EXPECT_EQ(make_object_from_values(buf, sizeof buf, "C", "c1", one, nullptr, 1), -101);
    EXPECT_EQ(make_object_from_values(buf, sizeof buf, "C", "c1", one, one, -1), -101);
}

// An object name has at most 64 levels: a class with 63 ancestors.
TEST_F(ObjectNames, AtMostSixtyFourLevels) {
    std::string classes = "L0 L ROOT i xbm i xbm\n";
    // Each class has the one before it as parent, so Ln has n ancestors and its names have n + 1
    // levels.
    for (int i = 1; i <= 64; ++i)
        classes += "L" + std::to_string(i) + " L L" + std::to_string(i - 1) + " i xbm i xbm\n";
    write_file(lt::kClass, classes);

    char buf[256];
    const char *top[] = {"L0"}, *top_value[] = {"t"};
    EXPECT_EQ(make_object_from_values(buf, sizeof buf, "L63", "v", top, top_value, 1), 0);
    // The 64 levels of L63 need 63 separators: "t" for L0, then 62 empty levels for L1 to L62,
    // then "v". L64 would need 65 levels and is refused, though 256 bytes would hold its name.
    EXPECT_EQ(buf, "t" + std::string(62, ':') + ":v");
    EXPECT_EQ(make_object_from_values(buf, sizeof buf, "L64", "v", nullptr, nullptr, 0), -199);
}

// A null argument gives -101, and a method or class that is not registered gives -199. The
// variables are set once and not restored between cases, so all five must survive every refusal in
// turn.
TEST_F(ExecuteMethod, RefusalsChangeNoVariable) {
    for (const char *v : kVariables) setenv(v, "before", 1);
    struct Case {
        const char *ns, *transport, *class_, *method;
        int result;
    } cases[] = {
        {nullptr, "quib", "C", "inst", -101},   {"ufs", nullptr, "C", "inst", -101},
        {"ufs", "quib", nullptr, "inst", -101}, {"ufs", "quib", "C", nullptr, -101},
        {"ufs", "quib", "C", "none", -199},     {"ufs", "quib", "Q", "inst", -199},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(admin_execute_method(c.ns, c.transport, c.class_, c.method, "o"), c.result);
        for (const char *v : kVariables) EXPECT_EQ(env(v), "before") << v;
    }
    ASSERT_EQ(unlink(kApp.c_str()), 0);
    EXPECT_EQ(admin_execute_method("ufs", "quib", "C", "inst", "o"), -199);
}

namespace {

const std::string kProbeOut = "/tmp/probe.out";

// Runs class C's method "run" and gives what the started tool wrote.
std::string run_probe(const char *object) {
    // Without this, a tool that never started would leave the report of an earlier run to be read
    // as its own.
    unlink(kProbeOut.c_str());
    // Has to be set before the start, since the tool learns from its environment where to write.
    setenv("LAUNCHER_PROBE_OUT", kProbeOut.c_str(), 1);
    EXPECT_EQ(admin_execute_method("nis", "quib", "C", "run", object), 0);
    // Stands between the start and the read so that the report is complete when it is read.
    lt::wait_children();
    return read_file(kProbeOut);
}

// The report expected for the fixed arguments of run_probe. The tool gets no argument besides its
// own name, and a missing object must be reported as unset, not as empty.
std::string probe_report(const std::string &argv0, const char *object) {
    return "argc=1\nargv0=" + argv0 +
           "\n_ADMIN_NAMESERVICE=nis\n_ADMIN_TRANSPORT=quib\n_ADMIN_CLASS=C\n"
           "_ADMIN_METHOD=run\n" +
           (object ? "_ADMIN_OBJECT=" + std::string(object) : "_ADMIN_OBJECT unset") + "\n";
}

}  // namespace

TEST_F(ExecuteMethod, StartedToolSeesTheFiveVariables) {
    // Code 1 is what a handle reports for "nis", the name service that run_probe asks for.
    const int ns[] = {1};
    ASSERT_EQ(adma_register("C", "run", PROBE_PATH, 1, ns, 1), 0);

    EXPECT_EQ(run_probe("b1:c1"), probe_report(PROBE_PATH, "b1:c1"));
    // The caller keeps the context, and reads it back as a handle.
    admi_handle *h = admin_initialize(nullptr, nullptr);
    // Null argument pointers are allowed here; the handle is filled from the variables alone.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(admi_get_nameservice(h), 1);
    EXPECT_EQ(admi_get_transport(h), 0);
    EXPECT_STREQ(admi_get_method(h), "run");
    EXPECT_STREQ(admi_get_object(h), "b1:c1");
    EXPECT_STREQ(admi_get_class_of_object(h), "C");
    admi_free_handle(h);

    // No object: no _ADMIN_OBJECT, in the tool and in the caller.
    EXPECT_EQ(run_probe(nullptr), probe_report(PROBE_PATH, nullptr));
    // The first run left "b1:c1" in this process, so the call has to remove the variable, not
    // merely leave it unset.
    EXPECT_EQ(env("_ADMIN_OBJECT"), std::nullopt);
}

TEST_F(ExecuteMethod, BareNameIsSearchedAlongThePath) {
    const std::string dir = std::filesystem::path(PROBE_PATH).parent_path();
    const std::string name = std::filesystem::path(PROBE_PATH).filename();
    const std::string old_path = env("PATH").value_or("");
    // The first directory does not exist, so the search has to go on past it to find the tool.
    setenv("PATH", ("/nonexistent:" + dir).c_str(), 1);
    const int ns[] = {1};
    ASSERT_EQ(adma_register("C", "run", name.c_str(), 1, ns, 1), 0);
    // The tool sees the bare name as registered, not the path at which it was found.
    EXPECT_EQ(run_probe("o"), probe_report(name, "o"));
    setenv("PATH", old_path.c_str(), 1);
}

// Registered names of 1024 characters and more need a larger buffer than
// the first lookup's; the tool must still be started by its whole name.
TEST_F(ExecuteMethod, LongExecutableNamesAreLookedUpWhole) {
    // Directories of 200 characters are added while more than 201 remain, which keeps each part of
    // the path within the usual limit of 255. For 1023 the path grows from 9 to 1014 in five
    // steps, and "/" with eight "p" completes it.
    for (std::size_t length : {1023u, 1024u, 2048u, 4000u}) {
        std::string path = "/tmp/long";
        while (length - path.size() > 201) path += "/" + std::string(200, 'd');
        std::filesystem::create_directories(path);
        path += "/" + std::string(length - path.size() - 1, 'p');
        ASSERT_EQ(path.size(), length);
        // A link makes the tool reachable under the long path, while the program itself stays
        // where it is.
        std::filesystem::create_symlink(PROBE_PATH, path);
        // The entry lists only "ufs", yet run_probe starts the tool with "nis": the list does not
        // restrict the name service a caller may pass.
        write_file(kApp, "C run " + path + " instance ufs\n");

        EXPECT_EQ(run_probe("o"), probe_report(path, "o")) << length;
        // Removes the directories and the link but not the tool it points to, so the next length
        // starts afresh.
        std::filesystem::remove_all("/tmp/long");
    }
}
