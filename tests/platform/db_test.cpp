/*
 * Tests reading the first entry of a small text file and replacing such a file as a whole, with
 * results compared as errno values or DB_NOT_REGULAR. Each test gets a new directory, and counting
 * its entries after a replace shows whether a temporary file was left behind. One test mounts a
 * tiny tmpfs over the directory to run out of space, so the run needs the right to mount, and the
 * fixture unmounts both before and after a test.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Counts the names directly in DIR; a symbolic link or a subdirectory counts as one.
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

// The chmod makes the mode exact, whatever umask the test runs under.
void put(const std::string &path, const std::string &text, mode_t mode = 0644) {
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

class Db : public ::testing::Test {
protected:
    void SetUp() override {
        // A mount left by a run that was broken off must go first, since a mount point cannot be
        // removed. With nothing mounted the call fails and the result is ignored.
        umount(DIR.c_str());
        std::filesystem::remove_all(DIR);
        // create_directory returns false for a directory that exists, so this also proves that the
        // removal worked.
        ASSERT_TRUE(std::filesystem::create_directory(DIR));
    }
    void TearDown() override { umount(DIR.c_str()); }
};

TEST_F(Db, ReadTakesTheFirstEntry) {
    // Comment lines and empty lines are skipped, and blanks, tabs and a carriage return around the
    // entry are trimmed. A file without an entry is no error: the result is 0 and the entry is
    // empty.
    struct Case {
        const char *text;
        int result;
        const char *entry;
    } cases[] = {
        {"plain\n", 0, "plain"},         {"# comment\n\n   padded \t\r\nsecond\n", 0, "padded"},
        {"no-newline", 0, "no-newline"}, {"", 0, ""},
        {"# only comments\n", 0, ""},    {"inner blank kept\n", 0, "inner blank kept"},
    };
    for (const Case &c : cases) {
        put(DIR + "/f", c.text);
        // Filled beforehand, so an expected empty entry shows that read_db really wrote it.
        char buf[257] = "unset";
        EXPECT_EQ(read_db((DIR + "/f").c_str(), buf, sizeof buf), c.result) << c.text;
        EXPECT_STREQ(buf, c.entry) << c.text;
    }
}

TEST_F(Db, ReadFailures) {
    char buf[8];
    EXPECT_EQ(read_db((DIR + "/absent").c_str(), buf, sizeof buf), ENOENT);
    // Eight characters and the NUL need nine bytes, one more than the buffer has. The seven
    // characters below fit exactly.
    put(DIR + "/f", "12345678\n");
    EXPECT_EQ(read_db((DIR + "/f").c_str(), buf, sizeof buf), EOVERFLOW);
    put(DIR + "/f", "1234567\n");
    EXPECT_EQ(read_db((DIR + "/f").c_str(), buf, sizeof buf), 0);
    EXPECT_EQ(read_db(DIR.c_str(), buf, sizeof buf), EISDIR);
}

TEST_F(Db, ReplaceKeepsModeAndLeavesNoTemporaryFile) {
    put(DIR + "/f", "old\n", 0640);
    // The text lacks its newline and gets one; "line\n" below already has it and is not given a
    // second.
    ASSERT_EQ(replace_db((DIR + "/f").c_str(), "new text"), 0);
    EXPECT_EQ(slurp(DIR + "/f"), "new text\n");
    struct stat st;
    ASSERT_EQ(stat((DIR + "/f").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(replace_db((DIR + "/g").c_str(), "line\n"), 0);
    EXPECT_EQ(slurp(DIR + "/g"), "line\n");
    ASSERT_EQ(stat((DIR + "/g").c_str(), &st), 0);
    // A file that did not exist is created with mode 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(entries(), 2u);
}

TEST_F(Db, FailedReplaceLeavesTheOldFile) {
    // A full file system: the new text cannot be written whole.
    ASSERT_EQ(mount("tmpfs", DIR.c_str(), "tmpfs", 0, "size=4k"), 0);
    put(DIR + "/f", "old\n");
    // 64 KiB cannot fit into the 4 KiB file system, while the old text did.
    EXPECT_EQ(replace_db((DIR + "/f").c_str(), std::string(64 * 1024, 'x').c_str()), ENOSPC);
    EXPECT_EQ(slurp(DIR + "/f"), "old\n");
    EXPECT_EQ(entries(), 1u);
    // A directory in the way is refused, not replaced.
    mkdir((DIR + "/d").c_str(), 0755);
    EXPECT_EQ(replace_db((DIR + "/d").c_str(), "x"), EISDIR);
}

TEST_F(Db, ReplaceWritesThroughSymbolicLinks) {
    // (link chain to create, then the path replaced): the links stay links
    // and the file at the end of the chain gets the text.
    mkdir((DIR + "/etc").c_str(), 0755);
    // Mode 0600 differs from the 0644 of a new file, so keeping it is visible below.
    put(DIR + "/etc/real", "old\n", 0600);
    // A relative target counts from the directory of the link, not from the working directory.
    ASSERT_EQ(symlink("etc/real", (DIR + "/rel").c_str()), 0);
    ASSERT_EQ(symlink((DIR + "/rel").c_str(), (DIR + "/abs").c_str()), 0);
    ASSERT_EQ(symlink("etc/new", (DIR + "/dangling").c_str()), 0);
    for (const char *link : {"rel", "abs"}) {
        SCOPED_TRACE(link);
        // The link's name serves as the text, so the second round cannot pass on what the first
        // one wrote.
        ASSERT_EQ(replace_db((DIR + "/" + link).c_str(), link), 0);
        EXPECT_EQ(slurp(DIR + "/etc/real"), std::string(link) + "\n");
        struct stat st;
        // lstat looks at the link itself; the stat below looks at the file.
        ASSERT_EQ(lstat((DIR + "/" + link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(stat((DIR + "/etc/real").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    ASSERT_EQ(replace_db((DIR + "/dangling").c_str(), "made"), 0);
    EXPECT_EQ(slurp(DIR + "/etc/new"), "made\n");
    EXPECT_EQ(entries(), 4u);  // etc, rel, abs, dangling: no temporary file
    size_t in_etc = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(DIR + "/etc")) ++in_etc;
    // Only real and new: no temporary file beside the target either.
    EXPECT_EQ(in_etc, 2u);
    // A cycle of links ends the resolve with an error and writes nothing.
    ASSERT_EQ(symlink("loop2", (DIR + "/loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (DIR + "/loop2").c_str()), 0);
    EXPECT_EQ(replace_db((DIR + "/loop1").c_str(), "x"), ELOOP);
    // The four names from before and the two links of the cycle.
    EXPECT_EQ(entries(), 6u);
}

TEST_F(Db, FilesThatAreNotPlainAreRefused) {
    // A FIFO must not block the reader, nor be replaced by a file.
    ASSERT_EQ(mkfifo((DIR + "/fifo").c_str(), 0644), 0);
    char buf[16];
    for (const std::string &path : {DIR + "/fifo", std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(read_db(path.c_str(), buf, sizeof buf), DB_NOT_REGULAR);
        EXPECT_EQ(replace_db(path.c_str(), "x"), DB_NOT_REGULAR);
    }
    struct stat st;
    ASSERT_EQ(lstat((DIR + "/fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(entries(), 1u);
    // Not an errno value, so it has a text of its own; other codes get the text of strerror.
    EXPECT_STREQ(db_strerror(DB_NOT_REGULAR), "not a regular file");
    EXPECT_STREQ(db_strerror(ENOENT), std::strerror(ENOENT));
}

}  // namespace
