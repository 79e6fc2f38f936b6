/*
 * Tests the helpers of hostcfg_client.h that edit tables, check paths, convert addresses and make
 * device nodes, on real files below one scratch directory. The fixture empties that directory
 * before each test; a test then writes its input with put, calls the helper and often compares the
 * whole resulting file through slurp, so that a lost or moved line shows as well as a wrong one.
 * Several refused calls are checked twice, by their result and by what they left untouched. The
 * device test calls mknod itself, so the run needs the privilege to create device nodes.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "hostcfg_client.h"

namespace {

namespace fs = std::filesystem;
// One fixed path for the whole fixture: tests that ran at the same time would delete each other's
// files.
const std::string DIR = "/tmp/clientops";

std::string slurp(const std::string &path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The temporary stream is destroyed at the end of the statement, so the text is on file before the
// next line reads it. Earlier content is truncated.
void put(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

class ClientOps : public ::testing::Test {
protected:
    void SetUp() override {
        // remove_all accepts a path that does not exist, so the first run needs no special case.
        // Nothing cleans up afterwards: the files of the last test stay.
        fs::remove_all(DIR);
        fs::create_directories(DIR);
    }
};

TEST_F(ClientOps, MntaddReplacesTheEntryOfItsMountPointOrAppends) {
    std::string v = DIR + "/vfstab";
    put(v, "# header\nsrv:/a\t-\t/usr\tnfs\t-\t-\tro\n/dev/swap\t-\t-\tswap\t-\t-\t-\n# tail\n");
    // Matched by the mount point /usr although the device differs; the entry is rewritten in its
    // old place, with single blanks for the tabs.
    EXPECT_EQ(mntadd(v.c_str(), "srv:/b", "-", "/usr", "nfs", "-", "-", "rw"), 0);
    // Swap entries share the mount point "-", so that cannot identify them: /dev/swap is replaced
    // by its device, and /dev/swap2 below is appended.
    EXPECT_EQ(mntadd(v.c_str(), "/dev/swap", "-", "-", "swap", "-", "no", "-"), 0);
    EXPECT_EQ(mntadd(v.c_str(), "/dev/swap2", "-", "-", "swap", "-", "-", "-"), 0);
    EXPECT_EQ(slurp(v),
              "# header\nsrv:/b - /usr nfs - - rw\n/dev/swap - - swap - no -\n# tail\n"
              "/dev/swap2 - - swap - - -\n");
    // A field that would break the columns changes nothing.
    std::string before = slurp(v);
    for (const char *bad : {"", "a b", "a\tb", "a\nb"}) {
        errno = 0;
        EXPECT_EQ(mntadd(v.c_str(), bad, "-", "/x", "nfs", "-", "-", "rw"), -1) << bad;
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(slurp(v), before);
    // The directory "none" is missing, so the table cannot be created.
    EXPECT_EQ(mntadd((DIR + "/none/vfstab").c_str(), "d", "-", "/", "nfs", "-", "-", "rw"), -1);

    std::string f = DIR + "/fstab";
    // The table does not exist yet and the first call creates it. The second has the same mount
    // point "/", so one line remains.
    EXPECT_EQ(mntadd4x(f.c_str(), "srv:/r", "/", "nfs", "rw", "0", "0"), 0);
    EXPECT_EQ(mntadd4x(f.c_str(), "srv:/r2", "/", "nfs", "ro", "0", "0"), 0);
    EXPECT_EQ(slurp(f), "srv:/r2 / nfs ro 0 0\n");
}

TEST_F(ClientOps, SetHostsKeepsEveryOtherLine) {
    std::string h = DIR + "/hosts";
    put(h, "# table\n127.0.0.1 localhost\n10.0.0.5 old loghost # note\n\n10.0.0.7 other\n");
    // The whole entry goes, with the alias loghost and the trailing comment, while the blank line
    // after it stays.
    EXPECT_EQ(set_hosts(h.c_str(), "10.0.0.5", "c1"), 0);
    EXPECT_EQ(set_hosts(h.c_str(), "fe80::1", "c1-v6"), 0);
    EXPECT_EQ(slurp(h), "# table\n127.0.0.1 localhost\n10.0.0.5\tc1\n\n10.0.0.7 other\nfe80::1\tc1-v6\n");
    std::string before = slurp(h);
    EXPECT_EQ(set_hosts(h.c_str(), "", "srv"), 0);  // no address: no entry
    for (auto [addr, name] :
         {std::pair{"10.0.0", "c1"}, {"10.0.0.9", "a b"}, {"10.0.0.9", "c#1"}, {"10.0.0.9", ""}})
        EXPECT_EQ(set_hosts(h.c_str(), addr, name), -1) << addr << " " << name;
    EXPECT_EQ(slurp(h), before);
}

TEST_F(ClientOps, ClientPaths) {
    // Apart from the empty string, "-" and "LOCAL", a path must be absolute with at least two
    // components: "/a/b" passes and "/export" does not. A trailing slash is allowed but adds no
    // component.
    for (const char *ok : {"", "-", "LOCAL", "/export/root/c1", "/a/b", "/export/root/c1/"})
        EXPECT_TRUE(client_path_ok(ok)) << ok;
    for (const char *bad : {"/", "/export", "/export/", "//export", "export/root", "/export/..",
                            "/export/root/../..", "/export/./x", "local"})
        EXPECT_FALSE(client_path_ok(bad)) << bad;
    for (const char *in : {"/export/install/export/exec/kvm/i386.i86pc", "/xx/export/exec/kvm/ab"})
        EXPECT_TRUE(in_install_image(in)) << in;
    // The first path has nothing in front of /export/exec/kvm. The last has a prefix as long as
    // the accepted "/xx", but its tail is the single character "x" where "ab" passed.
    for (const char *out : {"/export/exec/kvm/i386.i86pc", "/export/root/c1", "/ab/export/exec/kvm/x"})
        EXPECT_FALSE(in_install_image(out)) << out;
}

TEST_F(ClientOps, HexAddress) {
    // Two upper-case digits for each octet with leading zeros kept: 10, 1, 2, 3 become 0A, 01, 02,
    // 03.
    EXPECT_EQ(hex_address("10.1.2.3"), "0A010203");
    EXPECT_EQ(hex_address("192.168.255.1"), "C0A8FF01");
    for (const char *bad : {"", "10.1.2", "c1", "fe80::1", "10.1.2.3 "})
        EXPECT_EQ(hex_address(bad), "") << bad;
}

TEST_F(ClientOps, Makedevs) {
    std::string dev = DIR + "/dev";
    errno = 0;
    EXPECT_EQ(makedevs(dev.c_str(), "std pty3"), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(fs::exists(dev));  // nothing is made for a list with an unknown group

    fs::create_directories(dev);
    // A plain file under a device's name has to give way to the device.
    put(dev + "/ttyq0", "not a device");
    // Already the node that group pty1 wants: its minors start at 16, so ptyq1 is 17.
    ASSERT_EQ(::mknod((dev + "/ptyq1").c_str(), S_IFCHR | 0600, makedev(2, 17)), 0);
    struct stat before;
    ASSERT_EQ(::stat((dev + "/ptyq1").c_str(), &before), 0);
    EXPECT_EQ(makedevs(dev.c_str(), "pty1"), 0);
    size_t n = 0;
    for ([[maybe_unused]] auto &e : fs::directory_iterator(dev)) ++n;
    // The two names put there beforehand are among the 32, so the call added no others beside its
    // own.
    EXPECT_EQ(n, 32u);
    struct stat st;
    ASSERT_EQ(::stat((dev + "/ttyq0").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(3, 16));
    ASSERT_EQ(::stat((dev + "/ptyq1").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before.st_ino);  // right already: kept
}

TEST_F(ClientOps, DirectoriesLinksAndCopies) {
    std::string d = DIR + "/a/b/c";
    EXPECT_EQ(mkdir_path(d.c_str()), 0);
    // An existing directory has its own result, -3, which a caller can tell from the real failure
    // -1 below.
    EXPECT_EQ(mkdir_path(d.c_str()), -3);
    put(DIR + "/file", "x");
    EXPECT_EQ(mkdir_path((DIR + "/file/sub").c_str()), -1);

    std::string link = DIR + "/link";
    EXPECT_EQ(mklink("one", link.c_str()), 0);
    EXPECT_EQ(mklink("two", link.c_str()), 0);
    EXPECT_EQ(fs::read_symlink(link), "two");
    // Only a link is replaced by a link; a plain file in the way is kept.
    EXPECT_EQ(mklink("three", (DIR + "/file").c_str()), -1);
    EXPECT_EQ(slurp(DIR + "/file"), "x");

    // The length is needed because of the NUL: 16 characters, the NUL and 6 more make 23. Without
    // it the string would end after "newline".
    put(DIR + "/src", std::string("no final newline\0binary", 23));
    ::chmod((DIR + "/src").c_str(), 0640);
    EXPECT_EQ(copyfile((DIR + "/dst").c_str(), (DIR + "/src").c_str()), 0);
    EXPECT_EQ(slurp(DIR + "/dst"), slurp(DIR + "/src"));
    EXPECT_EQ(fs::status(DIR + "/dst").permissions(), fs::perms(0640));
    EXPECT_EQ(copyfile((DIR + "/dst2").c_str(), (DIR + "/none").c_str()), -1);
    EXPECT_FALSE(fs::exists(DIR + "/dst2"));

    std::string sysinit = DIR + "/kernel/misc/sysinit";
    // The parents kernel and misc do not exist, so setser has to make them.
    EXPECT_EQ(setser(sysinit.c_str()), 0);
    EXPECT_EQ(fs::file_size(sysinit), 4u);
}

TEST_F(ClientOps, InstructionSetSetting) {
    const char *isa, *karch, *machine, *release;
    ::setenv(INSTRUCTION_SET_SETTING, "sparc", 1);
    ASSERT_EQ(get_arch_strings(&isa, &karch, &machine, &release), 0);
    EXPECT_STREQ(isa, "sparc");
    EXPECT_STREQ(karch, "sparc");
    EXPECT_FALSE(isa_is_x86(isa));
    ::setenv(INSTRUCTION_SET_SETTING, "mips", 1);
    // An unknown setting is an error; it does not fall back to the running machine.
    EXPECT_EQ(get_arch_strings(&isa, &karch, &machine, &release), ARCH_ERR_SETTING);
    ::unsetenv(INSTRUCTION_SET_SETTING);
#if defined(__x86_64__) || defined(__i386__)
    // Without the setting the machine decides, and a 64-bit x86 host is expected to answer i386 as
    // well.
    ASSERT_EQ(get_arch_strings(&isa, &karch, &machine, &release), 0);
    EXPECT_STREQ(isa, "i386");
    EXPECT_STREQ(karch, "i86pc");
    EXPECT_TRUE(isa_is_x86(isa));
#endif
}

}  // namespace
