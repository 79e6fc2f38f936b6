// The class's shared helpers and the install library's argument parser.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "adm_install.h"
#include "path_type.h"
#include "store_string.h"

// Follows where strings are placed. store_string_block gives the block a string lies in, or null
// for a string with an allocation of its own, so comparing its results shows which block each
// request used.
TEST(StoreString, BlocksAndOwnAllocations) {
    const char *a = store_string(std::string(100, 'a').c_str());
    const void *block_a = store_string_block(a);
    ASSERT_NE(block_a, nullptr);

    // Exactly a whole block's space with its terminator: a fresh block.
    std::string whole(STORE_BLOCK_SPACE - 1, 'w');
    // STORE_BLOCK_SPACE - 1 characters and the terminator fill a block exactly. The first block
    // already holds 101 bytes, so this string cannot fit there.
    const char *w = store_string(whole.c_str());
    EXPECT_EQ(w, whole);
    const void *block_w = store_string_block(w);
    ASSERT_NE(block_w, nullptr);
    EXPECT_NE(block_w, block_a);

    // The current block is full: a small request goes to an older block.
    const char *small = store_string("tiny");
    EXPECT_STREQ(small, "tiny");
    EXPECT_EQ(store_string_block(small), block_a);

    // One byte more than a block holds: an allocation of its own.
    std::string big(STORE_BLOCK_SPACE, 'b');
    const char *b = store_string(big.c_str());
    EXPECT_EQ(b, big);
    EXPECT_EQ(store_string_block(b), nullptr);
    EXPECT_STREQ(a, std::string(100, 'a').c_str());  // nothing was overwritten
}

// Only ASCII letters change case: digits, punctuation and the byte 0xc4 come through as they were.
// An empty string has to give a real empty string, since EXPECT_STREQ would not accept null.
TEST(StoreString, CaseVariantsAndEmpty) {
    EXPECT_STREQ(store_lc_string("SPARC.Mixed_09-\xc4"), "sparc.mixed_09-\xc4");
    EXPECT_STREQ(store_uc_string("sparc.Mixed_09"), "SPARC.MIXED_09");
    EXPECT_STREQ(store_string(""), "");
}

// Gives each test a fresh directory with one entry of each awkward kind: a plain file, a fifo, a
// link to a directory and a link to nothing.
class PathType : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/path_type.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream(dir + "/file").close();
        ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
        ASSERT_EQ(symlink(dir.c_str(), (dir + "/link").c_str()), 0);
        ASSERT_EQ(symlink((dir + "/gone").c_str(), (dir + "/dangling").c_str()), 0);
    }
    // remove_all deletes links without following them, so the link back to the directory itself
    // does no harm.
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PathType, Kinds) {
    // Covers the line between a missing entry and a missing parent. A name without a slash has the
    // current directory as its parent and one at the root has "/", so both count as just missing.
    // A path below a plain file counts as having no parent, because the file is not a directory.
    // The 100000-character name exceeds the system's limits and so cannot be examined at all.
    const struct {
        std::string path;
        int kind;
    } cases[] = {
        {dir + "/file", PATH_PLAINFILE},
        {dir, PATH_DIRECTORY},
        {dir + "/link", PATH_DIRECTORY},  // links are followed
        {"/dev/null", PATH_DEVICE},
        {dir + "/fifo", PATH_OTHER},
        {dir + "/missing", PATH_MISSING},
        {dir + "/dangling", PATH_MISSING},
        {"/no-such-entry-at-root", PATH_MISSING},
        {"no-slash-and-missing", PATH_MISSING},
        {dir + "/missing/below", PATH_PARENT_MISSING},
        {dir + "/file/below", PATH_PARENT_MISSING},
        {"/etc/passwd/x", PATH_PARENT_MISSING},
        {"/" + std::string(100000, 'x'), PATH_CANNOT_EXAMINE},
    };
    // The path is cut to 80 characters in the failure text because of that very long name.
    for (const auto &c : cases) EXPECT_EQ(path_type(c.path.c_str()), c.kind) << c.path.substr(0, 80);
}

TEST_F(PathType, Attributes) {
    std::string file = dir + "/file", missing = dir + "/missing";
    ASSERT_EQ(truncate(file.c_str(), 1234), 0);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(path_size(file.c_str()), 1234);
    // The result includes the file type bits as well as the permission bits, so a plain comparison
    // with 0640 would fail.
    EXPECT_EQ(path_perms(file.c_str()), S_IFREG | 0640);
    EXPECT_GT(path_mtime(file.c_str()), 0);
    EXPECT_TRUE(path_exists(file.c_str()));
    EXPECT_TRUE(path_is_plainfile(file.c_str()));
    EXPECT_FALSE(path_is_directory(file.c_str()));
    EXPECT_TRUE(path_is_directory(dir.c_str()));
    // Mode 0640 has no execute bit for anyone, so the answer is the same when the tests run as
    // root.
    EXPECT_FALSE(path_is_executable(file.c_str()));
    // For a missing path the numeric queries return -1, which keeps it apart from an empty file of
    // size 0.
    for (auto f : {path_size, path_mtime}) EXPECT_EQ(f(missing.c_str()), -1);
    EXPECT_EQ(path_perms(missing.c_str()), -1);
    EXPECT_FALSE(path_exists(missing.c_str()));
}

TEST(ParseOsServicePar, Values) {
    // The first underscore separates product from version, so "Os-X_5_beta" gives "Os-X" and
    // "5_beta". Instruction set and architectures are lowered and repeated architectures dropped:
    // "M1,m2,m1" gives m1 and m2.
    const struct {
        const char *value;
        const char *isa, *prod, *version;
        std::vector<std::string> archs;
    } good[] = {
        {"sparc.Korvix_2.6", "sparc", "Korvix", "2.6", {}},
        {"SPARC.Korvix_2.6:M1,m2,m1", "sparc", "Korvix", "2.6", {"m1", "m2"}},
        {"i386.Os-X_5_beta", "i386", "Os-X", "5_beta", {}},
    };
    for (const auto &g : good) {
        char value[64];
        snprintf(value, sizeof value, "%s", g.value);
        adm_arg arg{"s", ADM_STRING, 0, value};
        os_service_record rec{};
        ASSERT_EQ(parse_os_service_par(&arg, &rec, OS_SERVICE_PAR_REVISION), 0) << g.value;
        EXPECT_STREQ(rec.inst_set_arch, g.isa);
        EXPECT_STREQ(rec.os_prod, g.prod);
        EXPECT_STREQ(rec.os_version, g.version);
        // Unlike the separate parts, the full name keeps the spelling it was given, capitals
        // included.
        EXPECT_STREQ(rec.name, g.value);
        std::vector<std::string> archs;
        // The architecture list ends with a null pointer and exists even when the value names
        // none, so the loop needs no null check on the list.
        for (char **a = rec.imp_archs; *a; ++a) archs.push_back(*a);
        EXPECT_EQ(archs, g.archs) << g.value;
        free_os_service_record(&rec);
    }
    // Each value breaks one rule: a part is absent or empty, a slash appears in a name, the
    // architecture list has an empty item, or a blank or line end occurs somewhere.
    for (const char *bad :
         {"", "sparc", "sparc.Korvix", ".Korvix_2.6", "sparc._2.6", "sparc.Korvix_", "sparc.Kor/vix_2.6",
          "sparc.Korvix_../x", "sparc.Korvix_2.6:", "sparc.Korvix_2.6:m1,,m2", "sparc.Korvix_2.6:M 1",
          "sp arc.Korvix_2.6", "sparc.Korvix_2.6\n"}) {
        char value[64];
        snprintf(value, sizeof value, "%s", bad);
        adm_arg arg{"s", ADM_STRING, 0, value};
        os_service_record rec{};
        EXPECT_NE(parse_os_service_par(&arg, &rec, OS_SERVICE_PAR_REVISION), 0) << bad;
        // A refused value leaves the product unset in the zeroed record, and the test frees
        // nothing on this path.
        EXPECT_EQ(rec.os_prod, nullptr);
    }
    char value[] = "sparc.Korvix_2.6";
    adm_arg arg{"s", ADM_STRING, 0, value};
    os_service_record rec{};
    // The value is valid here, so only the revision can cause the refusal. The next check restores
    // the revision and removes the value instead.
    EXPECT_NE(parse_os_service_par(&arg, &rec, 3), 0);
    arg.valuep = nullptr;
    EXPECT_NE(parse_os_service_par(&arg, &rec, OS_SERVICE_PAR_REVISION), 0);
}
