#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostcfg.h"

namespace {

const std::string DIR = "/tmp/dbtest";

size_t entries() {
    size_t n = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(DIR)) ++n;
    return n;
}

std::string slurp(const std::string &path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void put(const std::string &path, const std::string &text, mode_t mode = 0644) {
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

class Db : public ::testing::Test {
protected:
    void SetUp() override {
        umount(DIR.c_str());
        std::filesystem::remove_all(DIR);
        ASSERT_TRUE(std::filesystem::create_directory(DIR));
    }
    void TearDown() override { umount(DIR.c_str()); }
};

TEST_F(Db, ReadTakesTheFirstEntry) {
    struct Case {
        const char *text;
        int result;
        const char *entry;
    } cases[] = {
        {"plain\n", 0, "plain"},
        {"# comment\n\n   padded \t\r\nsecond\n", 0, "padded"},
        {"no-newline", 0, "no-newline"},
        {"", 0, ""},
        {"# only comments\n", 0, ""},
        {"inner blank kept\n", 0, "inner blank kept"},
    };
    for (const Case &c : cases) {
        put(DIR + "/f", c.text);
        char buf[257] = "unset";
        EXPECT_EQ(read_db((DIR + "/f").c_str(), buf, sizeof buf), c.result) << c.text;
        EXPECT_STREQ(buf, c.entry) << c.text;
    }
}

TEST_F(Db, ReadFailures) {
    char buf[8];
    EXPECT_EQ(read_db((DIR + "/absent").c_str(), buf, sizeof buf), ENOENT);
    put(DIR + "/f", "12345678\n");
    EXPECT_EQ(read_db((DIR + "/f").c_str(), buf, sizeof buf), EOVERFLOW);
    put(DIR + "/f", "1234567\n");
    EXPECT_EQ(read_db((DIR + "/f").c_str(), buf, sizeof buf), 0);
    EXPECT_EQ(read_db(DIR.c_str(), buf, sizeof buf), EISDIR);
}

TEST_F(Db, ReplaceKeepsModeAndLeavesNoTemporaryFile) {
    put(DIR + "/f", "old\n", 0640);
    ASSERT_EQ(replace_db((DIR + "/f").c_str(), "new text"), 0);
    EXPECT_EQ(slurp(DIR + "/f"), "new text\n");
    struct stat st;
    ASSERT_EQ(stat((DIR + "/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(replace_db((DIR + "/g").c_str(), "line\n"), 0);
    EXPECT_EQ(slurp(DIR + "/g"), "line\n");
    ASSERT_EQ(stat((DIR + "/g").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(entries(), 2u);
}

TEST_F(Db, FailedReplaceLeavesTheOldFile) {
    // A full file system: the new text cannot be written whole.
    ASSERT_EQ(mount("tmpfs", DIR.c_str(), "tmpfs", 0, "size=4k"), 0);
    put(DIR + "/f", "old\n");
    EXPECT_EQ(replace_db((DIR + "/f").c_str(), std::string(64 * 1024, 'x').c_str()), ENOSPC);
    EXPECT_EQ(slurp(DIR + "/f"), "old\n");
    EXPECT_EQ(entries(), 1u);
    // A directory in the way is refused, not replaced.
    mkdir((DIR + "/d").c_str(), 0755);
    EXPECT_EQ(replace_db((DIR + "/d").c_str(), "x"), EISDIR);
}

}  // namespace
