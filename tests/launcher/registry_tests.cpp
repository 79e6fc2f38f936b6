// The application and class registries: file format, changes, lookups and
// concurrent changes.
#include "launcher.h"
#include "registry_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

using lt::kApp;
using lt::kClass;
using lt::read_file;
using lt::write_file;

namespace {

// Takes ownership of a malloc'ed array of malloc'ed strings. Each string is copied before it is
// freed, and the array itself goes last, so the caller must not touch the list afterwards.
std::vector<std::string> take_list(char **list, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.emplace_back(list[i]);
        std::free(list[i]);
    }
    std::free(list);
    return out;
}

std::vector<std::string> take_list(char **list) {
    // For lists that carry no count: the null pointer at the end gives the length, so the list
    // itself must not be null.
    int count = 0;
    while (list[count]) ++count;
    return take_list(list, count);
}

std::vector<int> nameservices(const char *class_, const char *method) {
    // The odd start value makes a count that was never set stand out, since no real count is
    // negative. A null result becomes an empty vector, so callers cannot tell it from a list of
    // length zero.
    int count = -7;
    int *codes = adma_get_valid_nameservices(class_, method, &count);
    if (!codes) return {};
    std::vector<int> out(codes, codes + count);
    std::free(codes);
    return out;
}

using AppRegistry = lt::Registries;
using ClassRegistry = lt::Registries;

}  // namespace

TEST_F(AppRegistry, RegisterAppendsOneLineInWriterFormat) {
    // The old entries are read as words, wherever the line ends fall.
    write_file(kApp, "A  m1\t/bin/a class\n  ufs\nA m2 /bin/b instance any,dns\n");
    // An unusual mode, so that the check after four rewrites shows the mode was carried over and
    // not set to some default.
    ASSERT_EQ(chmod(kApp.c_str(), 0640), 0);

    // Codes outside the known ranges are stored as the word "unknown" and not refused: type 7 with
    // service 9 gives "unknown unknown". The order of the services is kept, so {1, 3, 4} becomes
    // "nis,dns,any".
    struct Case {
        int type;
        std::vector<int> services;
        const char *tail;
    } cases[] = {
        {1, {0, 2}, "instance ufs,nisplus"},
        {0, {1, 3, 4}, "class nis,dns,any"},
        {7, {9}, "unknown unknown"},
        {0, {}, "class unknown"},
    };
    // The first change also rewrites the old entries with single spaces and one line each, so the
    // entry for m1, split over two lines above, comes back as one.
    std::string expected = "A m1 /bin/a class ufs\nA m2 /bin/b instance any,dns\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        std::string method = "m" + std::to_string(i);
        EXPECT_EQ(adma_register("C", method.c_str(), "/usr/bin/t", c.type, c.services.data(),
                                static_cast<int>(c.services.size())),
                  0)
            << c.tail;
        expected += "C " + method + " /usr/bin/t " + c.tail + "\n";
    }
    EXPECT_EQ(read_file(kApp), expected);
    EXPECT_EQ(lt::stat_of(kApp).st_mode & 07777, 0640u);
    // An empty list still reads back as five fields, with one unknown code.
    EXPECT_EQ(nameservices("C", "m3"), std::vector<int>{-1});
    EXPECT_EQ(adma_get_method_type("C", "m3"), 0);
}

TEST_F(AppRegistry, SecondRegistrationLeavesTheFileUntouched) {
    const std::string text = "C m /bin/x\tclass ufs\n";
    write_file(kApp, text);
    // A rewrite that put a new file in place of the old one would change the inode number, even if
    // the text came out the same. The tab in the text serves the same end, as a rewrite would turn
    // it into a space.
    ino_t before = lt::stat_of(kApp).st_ino;
    const int ns[] = {1};
    EXPECT_EQ(adma_register("C", "m", "/bin/other", 1, ns, 1), -102);
    EXPECT_EQ(read_file(kApp), text);
    EXPECT_EQ(lt::stat_of(kApp).st_ino, before);
}

TEST_F(AppRegistry, UnregisterDropsEveryLineOfThePair) {
    // The third entry and the one for D share a line. Removal must go by entries of five words,
    // not by lines, or D's entry would be lost together with C's.
    write_file(kApp,
               "C m /a class ufs\nC n /b class ufs\nC m /c instance nis "
               "D m /d class ufs\n");
    EXPECT_EQ(adma_unregister("C", "m"), 0);
    const std::string left = "C n /b class ufs\nD m /d class ufs\n";
    EXPECT_EQ(read_file(kApp), left);
    // With both entries gone the pair is unknown, which has its own result, -103, apart from -101
    // for a null argument.
    EXPECT_EQ(adma_unregister("C", "m"), -103);
    EXPECT_EQ(read_file(kApp), left);
    EXPECT_EQ(adma_unregister(nullptr, "m"), -101);
}

TEST_F(AppRegistry, RefusesValuesThatWouldBreakTheFormat) {
    const std::string text = "A m /bin/a class ufs\n";
    write_file(kApp, text);
    // These two lengths sit on either side of the limit: a word of 255 characters is accepted, one
    // of 256 is refused.
    const std::string longest(255, 'x'), too_long(256, 'x');
    const int ns[] = {0};
    struct Case {
        const char *class_, *method, *executable;
        int result;
    } cases[] = {
        {nullptr, "m", "/x", -101},
        {"C", nullptr, "/x", -101},
        {"C", "m", nullptr, -101},
        {"", "m", "/x", -101},
        {"C", "", "/x", -101},
        {"C D", "m", "/x", -199},
        {"C", "m", "/x y", -199},
        {"C", "m\n", "/x", -199},
        {"C", "m", "a\tb", -199},
        {"C", "m", "\r", -199},
        {"C", "m", too_long.c_str(), -199},
    };
    // Null and empty values give -101, while white space inside a word or too great a length gives
    // -199. The file is compared after each call, so a refusal that still wrote something is tied
    // to its case.
    for (const Case &c : cases) {
        EXPECT_EQ(adma_register(c.class_, c.method, c.executable, 0, ns, 1), c.result)
            << (c.class_ ? c.class_ : "null") << "/" << (c.method ? c.method : "null") << "/"
            << (c.executable ? c.executable : "null");
        EXPECT_EQ(read_file(kApp), text);
    }

    // The name-service field is one word too.
    EXPECT_EQ(adma_register("C", "m", "/x", 0, nullptr, 1), -101);
    EXPECT_EQ(adma_register("C", "m", "/x", 0, ns, -1), -101);
    // The joined field has 40 x 7 letters and 39 commas, 319 characters, so the limit applies to
    // the whole list and not to each name in it.
    std::vector<int> many(40, 2);  // 40 x "nisplus" is longer than 255
    EXPECT_EQ(adma_register("C", "m", "/x", 0, many.data(), 40), -199);
    EXPECT_EQ(read_file(kApp), text);

    EXPECT_EQ(adma_register("C", "m", longest.c_str(), 0, ns, 1), 0);
    // Room for the 255 characters and the terminating null, so that the longest word is read back
    // whole.
    char buf[300];
    EXPECT_EQ(adma_get_executable("C", "m", buf, sizeof buf), 0);
    EXPECT_EQ(buf, longest);
}

TEST_F(AppRegistry, LookupsTakeTheFirstMatch) {
    write_file(kApp,
               "C m /first class ufs,bogus,any\nC m /second instance nis\n"
               "C odd /x weird ufs\n");
    char buf[16];
    // "/first" needs seven bytes with its null. A buffer of six gives -104 but still receives the
    // terminated start of the value, "/firs".
    EXPECT_EQ(adma_get_executable("C", "m", buf, 7), 0);
    EXPECT_STREQ(buf, "/first");
    EXPECT_EQ(adma_get_executable("C", "m", buf, 6), -104);
    EXPECT_STREQ(buf, "/firs");
    EXPECT_EQ(adma_get_executable("C", "none", buf, sizeof buf), -199);
    EXPECT_EQ(adma_get_executable("C", "m", nullptr, 7), -101);
    EXPECT_EQ(adma_get_executable("C", "m", buf, 0), -101);
    EXPECT_EQ(adma_get_executable(nullptr, "m", buf, sizeof buf), -101);

    EXPECT_EQ(adma_get_method_type("C", "m"), 0);
    // A type word that is not known and a method that does not exist both give -1, so the result
    // alone does not tell them apart.
    EXPECT_EQ(adma_get_method_type("C", "odd"), -1);
    EXPECT_EQ(adma_get_method_type("C", "none"), -1);

    // The unknown word "bogus" keeps its place in the list as -1 and does not shorten it. The
    // services of the second entry for the same pair are not merged in.
    EXPECT_EQ(nameservices("C", "m"), (std::vector<int>{0, -1, 4}));
    EXPECT_EQ(adma_get_valid_nameservices("C", "m", nullptr), nullptr);
    int count = -7;
    EXPECT_EQ(adma_get_valid_nameservices("C", "none", &count), nullptr);
    // On failure the count is set to 0, not left at its old value.
    EXPECT_EQ(count, 0);
}

TEST_F(AppRegistry, MethodListsByTypeInFileOrder) {
    // The method w has a type that is neither class nor instance, so it must appear in neither
    // list. D has no instance method, which gives the empty list further down.
    write_file(kApp,
               "C b /x class ufs\nC a /x instance ufs\nD z /x class ufs\n"
               "C c /x class ufs\nC w /x weird ufs\n");
    int count = -1;
    char **list = adma_get_class_methods("C", &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(take_list(list, count), (std::vector<std::string>{"b", "c"}));
    list = adma_get_instance_methods("C", &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(take_list(list, count), std::vector<std::string>{"a"});
    // No methods is an empty list, not a failure.
    list = adma_get_instance_methods("D", &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 0);
    // There are no strings to free here, but the empty list is still an allocation the caller
    // owns.
    std::free(list);
    EXPECT_EQ(adma_get_class_methods(nullptr, &count), nullptr);
    EXPECT_EQ(adma_get_class_methods("C", nullptr), nullptr);
}

TEST_F(AppRegistry, MissingRegistryFailsAndStaysMissing) {
    // The fixture has just created the file, so it is removed here to get the missing state.
    // Registering must fail and must not create a new registry.
    ASSERT_EQ(unlink(kApp.c_str()), 0);
    const int ns[] = {0};
    EXPECT_EQ(adma_register("C", "m", "/x", 0, ns, 1), -199);
    EXPECT_EQ(adma_unregister("C", "m"), -199);
    char buf[8];
    EXPECT_EQ(adma_get_executable("C", "m", buf, sizeof buf), -199);
    int count;
    EXPECT_EQ(adma_get_class_methods("C", &count), nullptr);
    EXPECT_FALSE(lt::exists(kApp));
    // Nothing is left behind, not even a lock file.
    EXPECT_EQ(lt::dir_names(), (std::vector<std::string>{"classreg.db"}));
}

// A rewrite that cannot be written out completely must leave the old
// registry, and no temporary file, behind.
class FullDisk : public lt::Registries {
protected:
    void SetUp() override {
        // The base fixture runs first because it clears and creates the directory. The small file
        // system is then mounted over it and hides both registries, so the application registry
        // has to be written again inside the mount.
        lt::Registries::SetUp();
        ASSERT_EQ(mount("tmpfs", lt::kDir.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
        // Set only after the mount has succeeded, since a failed ASSERT leaves SetUp early and
        // TearDown must then not unmount anything.
        mounted_ = true;
        write_file(kApp, "");
    }
    void TearDown() override {
        // MNT_DETACH takes the mount out of the tree at once, even if something still uses it. The
        // next reset needs this, as a mount point cannot be removed.
        if (mounted_) umount2(lt::kDir.c_str(), MNT_DETACH);
    }
    bool mounted_ = false;
};

TEST_F(FullDisk, FailedRewriteLeavesTheOldRegistry) {
    const int ns[] = {0};
    // Done while there is still room: it gives the registry an entry to lose and creates the lock
    // file, so the later failure comes from the rewrite itself.
    ASSERT_EQ(adma_register("C", "m", "/bin/x", 1, ns, 1), 0);
    const std::string text = read_file(kApp);

    std::FILE *filler = std::fopen((lt::kDir + "/filler").c_str(), "w");
    ASSERT_NE(filler, nullptr);
    std::string block(4096, 'f');
    // Writes blocks until one comes up short, which means that the 64k file system is full.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {}
    std::fclose(filler);

    EXPECT_EQ(adma_register("C", "n", "/bin/y", 1, ns, 1), -199);
    EXPECT_EQ(read_file(kApp), text);
    // The class registry is missing from this list because it lies hidden under the mount. Any
    // temporary file of the failed rewrite would show up as an extra name.
    EXPECT_EQ(lt::dir_names(), (std::vector<std::string>{".appreg.db.lock", "appreg.db", "filler"}));
}

TEST_F(ClassRegistry, RegisterWritesSevenFieldsAndReattaches) {
    // The entries for B and X break in the middle of a line. Seven words make an entry, so "cde"
    // ends B and "X" starts the next one.
    write_file(kClass,
               "A Ay ROOT a.xbm xbm ai.xbm xbm\nB Bee A b.xbm xbm bi.xbm "
               "cde X Ex A x.xbm cde xi.xbm xbm\n");
    ASSERT_EQ(chmod(kClass.c_str(), 0604), 0);
    std::string expected =
        "A Ay ROOT a.xbm xbm ai.xbm xbm\n"
        "B Bee A b.xbm xbm bi.xbm cde\n"
        "X Ex A x.xbm cde xi.xbm xbm\n";

    // Null reattach: every entry is copied as it was.
    EXPECT_EQ(admc_register("N", "En", "A", nullptr, "n.xbm", 0, "ni.xbm", 1), 0);
    expected += "N En A n.xbm xbm ni.xbm cde\n";
    EXPECT_EQ(read_file(kClass), expected);

    // Only the named class takes the new class's parent.
    const char *b[] = {"B", nullptr};
    // Icon types 5 and -3 are stored as "unknown". B moves from A to X, while X itself stays under
    // A.
    EXPECT_EQ(admc_register("P", "Pee", "X", b, "p", 5, "pi", -3), 0);
    expected =
        "A Ay ROOT a.xbm xbm ai.xbm xbm\n"
        "B Bee X b.xbm xbm bi.xbm cde\n"
        "X Ex A x.xbm cde xi.xbm xbm\n"
        "N En A n.xbm xbm ni.xbm cde\n"
        "P Pee X p unknown pi unknown\n";
    EXPECT_EQ(read_file(kClass), expected);

    // A null parent is "ROOT", for the new class and the reattached ones.
    const char *x_and_n[] = {"X", "N", nullptr};
    // X and N move to the top level, but B still names X as its parent: only the listed classes
    // change, not those below them.
    EXPECT_EQ(admc_register("T", "Tee", nullptr, x_and_n, "t", 0, "ti", 0), 0);
    expected =
        "A Ay ROOT a.xbm xbm ai.xbm xbm\n"
        "B Bee X b.xbm xbm bi.xbm cde\n"
        "X Ex ROOT x.xbm cde xi.xbm xbm\n"
        "N En ROOT n.xbm xbm ni.xbm cde\n"
        "P Pee X p unknown pi unknown\n"
        "T Tee ROOT t xbm ti xbm\n";
    EXPECT_EQ(read_file(kClass), expected);
    EXPECT_EQ(lt::stat_of(kClass).st_mode & 07777, 0604u);

    ino_t before = lt::stat_of(kClass).st_ino;
    // The class B exists already, so the call is refused as a whole, and the unchanged inode shows
    // that no new file was put in place.
    EXPECT_EQ(admc_register("B", "Other", nullptr, x_and_n, "o", 0, "oi", 0), -102);
    EXPECT_EQ(read_file(kClass), expected);
    EXPECT_EQ(lt::stat_of(kClass).st_ino, before);

    struct Case {
        const char *class_, *display, *parent, *icon;
        int result;
    } bad[] = {
        {nullptr, "D", "A", "i", -101}, {"Q", "", "A", "i", -101},          {"Q", "D", "", "i", -101},
        {"Q", "D", "A", nullptr, -101}, {"Q", "Two words", "A", "i", -199}, {"Q", "D", "A\n", "i", -199},
    };
    for (const Case &c : bad) {
        EXPECT_EQ(admc_register(c.class_, c.display, c.parent, nullptr, c.icon, 0, "i", 0), c.result);
        EXPECT_EQ(read_file(kClass), expected);
    }
}

// Removing B does not touch C, which goes on naming B as its parent although that class no longer
// exists.
TEST_F(ClassRegistry, UnregisterLeavesChildrenTheirParent) {
    write_file(kClass,
               "A Ay ROOT a xbm a xbm\nB Bee A b xbm b xbm\n"
               "C Cee B c xbm c xbm\n");
    EXPECT_EQ(admc_unregister("B"), 0);
    const std::string left = "A Ay ROOT a xbm a xbm\nC Cee B c xbm c xbm\n";
    EXPECT_EQ(read_file(kClass), left);
    EXPECT_EQ(admc_unregister("B"), -103);
    EXPECT_EQ(read_file(kClass), left);
    EXPECT_EQ(admc_unregister(nullptr), -101);
}

TEST_F(ClassRegistry, GettersReadTheirField) {
    write_file(kClass,
               "C Display Parent cicon cde iicon xbm\n"
               "C Second ROOT x xbm y xbm\nW Wee ROOT w png w svg\n");
    // The four getters share one signature, so a table of function pointers puts each through the
    // same checks. The second entry for C must never be seen, since the first match wins.
    struct Case {
        int (*get)(const char *, char *, size_t);
        const char *value;
    } cases[] = {{admc_get_displayname, "Display"},
                 {admc_get_parentname, "Parent"},
                 {admc_get_classicon, "cicon"},
                 {admc_get_instanceicon, "iicon"}};
    for (const Case &c : cases) {
        char buf[32];
        EXPECT_EQ(c.get("C", buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.value);
        EXPECT_EQ(c.get("C", buf, 3), -104);
        // Three bytes hold two characters and the null, so "Display" is cut to "Di".
        EXPECT_EQ(std::string(buf), std::string(c.value, 2));
        EXPECT_EQ(c.get("Z", buf, sizeof buf), -199);
        EXPECT_EQ(c.get(nullptr, buf, sizeof buf), -101);
        EXPECT_EQ(c.get("C", buf, 0), -101);
    }
    EXPECT_EQ(admc_get_classicontype("C"), 1);
    EXPECT_EQ(admc_get_instanceicontype("C"), 0);
    // The words "png" and "svg" are not known icon types and read as -1, the same result as for
    // the missing class Z.
    EXPECT_EQ(admc_get_classicontype("W"), -1);
    EXPECT_EQ(admc_get_instanceicontype("W"), -1);
    EXPECT_EQ(admc_get_classicontype("Z"), -1);
}

TEST_F(ClassRegistry, ChildrenInFileOrder) {
    write_file(kClass,
               "A Ay ROOT a xbm a xbm\nC Cee A c xbm c xbm\n"
               "Z Zed ROOT z xbm z xbm\nB Bee A b xbm b xbm\n");
    char **list = admc_get_children("A");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(take_list(list), (std::vector<std::string>{"C", "B"}));
    list = admc_get_children("B");
    ASSERT_NE(list, nullptr);
    // B exists but has no children, which gives a list holding just the final null. A class that
    // is not in the registry, such as Q, gives a null list instead.
    EXPECT_EQ(list[0], nullptr);
    std::free(list);
    EXPECT_EQ(admc_get_children("Q"), nullptr);
    // ADMC_ROOT is no registered class, so the top-level classes A and Z cannot be listed this
    // way.
    EXPECT_EQ(admc_get_children(ADMC_ROOT), nullptr);
    EXPECT_EQ(admc_get_children(nullptr), nullptr);
}

TEST_F(ClassRegistry, RootClassIsTheFirstTopLevelOne) {
    // C comes first in the file but has a parent, so the search must pass over it and stop at
    // Root1.
    write_file(kClass,
               "C Cee B c xbm c xbm\nRoot1 R ROOT r xbm r xbm\n"
               "Root2 R ROOT r xbm r xbm\n");
    char buf[16];
    EXPECT_EQ(admc_find_rootclass(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Root1");
    EXPECT_EQ(admc_find_rootclass(buf, 2), -104);
    EXPECT_STREQ(buf, "R");
    EXPECT_EQ(admc_find_rootclass(nullptr, 2), -101);

    write_file(kClass, "C Cee B c xbm c xbm\n");
    // A registry without a top-level class gives -199, but a missing registry gives -101 here,
    // unlike the -199 that other calls return for a missing file.
    EXPECT_EQ(admc_find_rootclass(buf, sizeof buf), -199);
    ASSERT_EQ(unlink(kClass.c_str()), 0);
    EXPECT_EQ(admc_find_rootclass(buf, sizeof buf), -101);
}

TEST_F(ClassRegistry, DeleteRegistryEmptiesItAndKeepsItsMode) {
    write_file(kClass, "A Ay ROOT a xbm a xbm\n");
    ASSERT_EQ(chmod(kClass.c_str(), 0604), 0);
    // Deleting leaves an empty file with its old mode, so later registrations still find a
    // registry. If the file is missing, the call fails and does not create one.
    EXPECT_EQ(admc_delete_registry(), 0);
    EXPECT_EQ(read_file(kClass), "");
    EXPECT_EQ(lt::stat_of(kClass).st_mode & 07777, 0604u);
    ASSERT_EQ(unlink(kClass.c_str()), 0);
    EXPECT_EQ(admc_delete_registry(), -199);
    EXPECT_FALSE(lt::exists(kClass));
}

TEST_F(AppRegistry, OperationsWithoutEffectChangeNothing) {
    // Both registries hold the entries named in the calls below, so the -199 results cannot come
    // from a failed lookup.
    const std::string app = "C m /x class ufs\n";
    const std::string classes = "C Cee ROOT c xbm c xbm\n";
    write_file(kApp, app);
    write_file(kClass, classes);
    const int ns[] = {1};
    EXPECT_EQ(adma_unregister_class("C"), -199);
    EXPECT_EQ(adma_set_executable("C", "m", "/y"), -199);
    EXPECT_EQ(adma_set_method_type("C", "m", 1), -199);
    EXPECT_EQ(adma_set_valid_nameservices("C", "m", ns, 1), -199);
    EXPECT_EQ(admc_set_displayname("C", "D"), -199);
    EXPECT_EQ(admc_reparent("C", "P"), -199);
    EXPECT_EQ(admc_set_classicon("C", "i"), -199);
    EXPECT_EQ(admc_set_classicontype("C", 1), -199);
    EXPECT_EQ(admc_set_instanceicon("C", "i"), -199);
    EXPECT_EQ(admc_set_instanceicontype("C", 1), -199);
    EXPECT_EQ(read_file(kApp), app);
    EXPECT_EQ(read_file(kClass), classes);
}

TEST(Words, CodesAndWords) {
    // Each word belongs to one of the three sets and must give -1 in the other two. Matching
    // respects case, so "Class" is unknown, and so are the empty and the null word.
    struct Case {
        const char *word;
        int method, icon, nameservice;
    } cases[] = {
        {"class", 0, -1, -1}, {"instance", 1, -1, -1}, {"xbm", -1, 0, -1},     {"cde", -1, 1, -1},
        {"ufs", -1, -1, 0},   {"nis", -1, -1, 1},      {"nisplus", -1, -1, 2}, {"dns", -1, -1, 3},
        {"any", -1, -1, 4},   {"Class", -1, -1, -1},   {"", -1, -1, -1},       {nullptr, -1, -1, -1},
    };
    for (const Case &c : cases) {
        const char *w = c.word ? c.word : "null";
        EXPECT_EQ(string_to_method(c.word), c.method) << w;
        EXPECT_EQ(string_to_icon(c.word), c.icon) << w;
        EXPECT_EQ(string_to_nameservice(c.word), c.nameservice) << w;
        // Only known codes are turned back into words, because -1 gives "unknown" and not the word
        // it came from.
        if (c.method >= 0) {
            EXPECT_STREQ(method_to_string(c.method), c.word);
        }
        if (c.icon >= 0) {
            EXPECT_STREQ(icon_to_string(c.icon), c.word);
        }
        if (c.nameservice >= 0) {
            EXPECT_STREQ(nameservice_to_string(c.nameservice), c.word);
        }
    }
    // Each code lies just outside its range: methods end at 1, icons start at 0 and name services
    // end at 4.
    EXPECT_STREQ(method_to_string(2), "unknown");
    EXPECT_STREQ(icon_to_string(-1), "unknown");
    EXPECT_STREQ(nameservice_to_string(5), "unknown");
}

// Runs adma_register(class_, "m", ...) in a child; its result, or -1 when it
// has not returned within ten seconds (the child is then killed).
int register_within_limit(const char *class_) {
    pid_t pid = fork();
    if (pid == 0) {
        const int ns[] = {0};
        // An exit status holds 0 to 255, so the result is sent negated: -199 leaves as 199 and the
        // parent negates it again. _exit keeps the child from running the exit handlers it
        // inherited from the test program.
        _exit(-adma_register(class_, "m", "/bin/x", 0, ns, 1) & 0xff);
    }
    for (int tenths = 0; tenths < 100; ++tenths) {
        int status;
        // WNOHANG returns 0 while the child is still running, so this polls every tenth of a
        // second, 100 times at most. A child ended by a signal also counts as -1.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? -WEXITSTATUS(status) : -1;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    // Collects the killed child so that it does not remain as a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST_F(AppRegistry, OnlyThoseWhoMayChangeTheRegistryHoldItsLock) {
    // A registry a group may write, first changed by root under umask 077:
    // the lock file takes the registry's mode, owner and group, not the
    // umask's.
    constexpr gid_t kAdmins = 4242;
    ASSERT_EQ(chown(kApp.c_str(), 0, kAdmins), 0);
    ASSERT_EQ(chmod(kApp.c_str(), 0664), 0);
    // The child that registers inherits this mask. A lock file that relied on its creation mode
    // alone would lose all group and other bits, and the check for 0664 would fail.
    mode_t old_umask = umask(077);
    EXPECT_EQ(register_within_limit("A"), 0);
    umask(old_umask);
    const std::string lock = lt::kDir + "/.appreg.db.lock";
    struct stat st = lt::stat_of(lock);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(st.st_gid, kAdmins);

    // A user who may only read holds every lock a read-only descriptor
    // allows; changes must go on regardless.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t reader = fork();
    if (reader == 0) {
        // The order matters: once the user ID is given up, the process may no longer change its
        // groups. Any group left over could grant more than read access.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        char verdict = 'y';
        // With mode 0664 this user has only the read bit for others, so opening for writing must
        // fail, and with EACCES in particular.
        if (open(lock.c_str(), O_RDWR) >= 0 || errno != EACCES)
            verdict = 'w';  // could open the lock for writing
        int fd = open(lock.c_str(), O_RDONLY);
        // The zeroed fields mean start 0 and length 0, which covers the file from its beginning to
        // its end, however long it grows.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        // flock grants an exclusive lock even through a read-only descriptor, so this one is
        // really held. A write lock by fcntl needs a descriptor open for writing and must fail
        // with EBADF.
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            verdict = 'r';
        else if (fcntl(fd, F_SETLK, &whole) == 0 || errno != EBADF)
            verdict = 'l';  // took the write lock through a read-only descriptor
        if (write(ready[1], &verdict, 1) != 1) _exit(1);
        // The flock lasts as long as the descriptor is open, so the reader sleeps here until the
        // parent kills it.
        pause();
        _exit(0);
    }
    // Without this the parent would keep a write end open itself, and the read below would hang if
    // the reader exited without a verdict.
    close(ready[1]);
    char verdict = 0;
    ASSERT_EQ(read(ready[0], &verdict, 1), 1);
    close(ready[0]);
    EXPECT_EQ(verdict, 'y');
    // Registers while the reader still holds its flock. A result of -1 would mean that the call
    // was kept waiting by a user who may only read.
    EXPECT_EQ(register_within_limit("B"), 0);
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);
    EXPECT_EQ(read_file(kApp), "A m /bin/x class ufs\nB m /bin/x class ufs\n");
}

// Many processes changing both registries at once: every change must be in
// the files afterwards.
TEST_F(AppRegistry, ConcurrentChangesAreAllKept) {
    constexpr int kProcesses = 24, kEach = 6;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Start together: wait until the parent closes the gate.
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) > 0) {}
            int failures = 0;
            const int ns[] = {0, 1};
            for (int i = 0; i < kEach; ++i) {
                std::string name = "P" + std::to_string(p) + "_" + std::to_string(i);
                // Adds one for each call that did not return 0, and the exit status passes on
                // whether there were any.
                failures += adma_register(name.c_str(), "m", "/bin/x", 1, ns, 2) != 0;
                failures += admc_register(name.c_str(), "D", nullptr, nullptr, "i", 0, "j", 0) != 0;
            }
            _exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    close(gate[0]);
    // No byte is ever written to the pipe; closing this last write end in the parent is what
    // releases the waiting children.
    close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Collects the names and does not stop at the first, so a failure prints every entry that is
    // missing.
    std::vector<std::string> lost;
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kEach; ++i) {
            std::string name = "P" + std::to_string(p) + "_" + std::to_string(i);
            // The entries were stored with method type 1 and icon type 0, while a missing entry
            // reads as -1, so one comparison checks both presence and value.
            if (adma_get_method_type(name.c_str(), "m") != 1) lost.push_back("app " + name);
            if (admc_get_classicontype(name.c_str()) != 0) lost.push_back("class " + name);
        }
    EXPECT_EQ(lost, std::vector<std::string>{});
    const std::string app = read_file(kApp), classes = read_file(kClass);
    // Each entry takes one line, so 24 x 6 gives 144 lines in each file. This also catches
    // duplicates and stray entries, which the lookups above would not notice.
    EXPECT_EQ(std::count(app.begin(), app.end(), '\n'), kProcesses * kEach);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), '\n'), kProcesses * kEach);
}
