/*
 * Compares the answers of sysinfo with uname, the host id files and the domain name of the machine
 * the tests run on. That machine must be prepared: its name is si-host, its domain si.example, and
 * the tests may write /etc and set the domain name. The returned size includes the final NUL.
 */
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

#include "adm_sysinfo.h"

namespace {

// The result is above 0 even for an empty answer, because the NUL is counted.
std::string value(int command) {
    char buf[257];
    EXPECT_GT(sysinfo(command, buf, sizeof buf), 0) << command;
    return buf;
}

TEST(Sysinfo, EveryCommandAnswersFromTheRunningSystem) {
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(value(SI_SYSNAME), u.sysname);
    EXPECT_EQ(value(SI_HOSTNAME), "si-host");
    EXPECT_EQ(value(SI_RELEASE), u.release);
    EXPECT_EQ(value(SI_VERSION), u.version);
    EXPECT_EQ(value(SI_MACHINE), u.machine);
    EXPECT_EQ(value(SI_ARCHITECTURE), u.machine);
    EXPECT_FALSE(value(SI_HW_PROVIDER).empty());
    EXPECT_EQ(value(SI_SRPC_DOMAIN), "si.example");
}

// The host id is the four bytes of /etc/hostid; without that file the
// first 32 bits of the machine id, and 0 without either. The test host's
// /etc is its own copy.
TEST(Sysinfo, HostId) {
    auto write = [](const char *path, const void *data, size_t n) {
        FILE *f = std::fopen(path, "we");
        // An assertion in a lambda leaves only the lambda; the test itself goes on.
        ASSERT_TRUE(f) << path;
        ASSERT_EQ(std::fwrite(data, 1, n, f), n);
        std::fclose(f);
    };
    uint32_t id = 123;
    write("/etc/hostid", &id, sizeof id);
    EXPECT_EQ(value(SI_HW_SERIAL), "123");
    // The top bit is set: the id must be printed unsigned, as a signed print would give -2.
    id = 0xfffffffe;
    write("/etc/hostid", &id, sizeof id);
    EXPECT_EQ(value(SI_HW_SERIAL), "4294967294");
    write("/etc/hostid", "ab", 2);  // too short to hold an id
    write("/etc/machine-id", "0a1b2c3d4e5f60718293a4b5c6d7e8f9\n", 33);
    // The first eight hex digits, 0a1b2c3d, read as one number: 169552957.
    EXPECT_EQ(value(SI_HW_SERIAL), std::to_string(0x0a1b2c3dU));
    std::remove("/etc/hostid");
    EXPECT_EQ(value(SI_HW_SERIAL), std::to_string(0x0a1b2c3dU));
    std::remove("/etc/machine-id");
    EXPECT_EQ(value(SI_HW_SERIAL), "0");
}

TEST(Sysinfo, UnsetDomainIsEmpty) {
    // "(none)" is what Linux reports for a domain that was never set.
    ASSERT_EQ(setdomainname("(none)", 6), 0);
    EXPECT_EQ(value(SI_SRPC_DOMAIN), "");
    // Put back because another test expects this domain.
    ASSERT_EQ(setdomainname("si.example", 10), 0);
}

TEST(Sysinfo, ShortBufferIsCutAndTheFullSizeReturned) {
    char buf[4];
    // "si-host" and its NUL make 8, while four bytes hold three characters and the NUL.
    EXPECT_EQ(sysinfo(SI_HOSTNAME, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "si-");
    // A null buffer is allowed with size 0 and asks for the size only; with size 16, as tested
    // below, it is an error.
    EXPECT_EQ(sysinfo(SI_HOSTNAME, nullptr, 0), 8);
}

TEST(Sysinfo, UnknownCommandAndBadBuffer) {
    char buf[16];
    for (int command : {0, 10, -1}) {
        errno = 0;
        EXPECT_EQ(sysinfo(command, buf, sizeof buf), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    errno = 0;
    EXPECT_EQ(sysinfo(SI_HOSTNAME, nullptr, 16), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
