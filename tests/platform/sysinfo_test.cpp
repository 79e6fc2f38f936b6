#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

#include "adm_sysinfo.h"

namespace {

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
    EXPECT_EQ(value(SI_HW_SERIAL), std::to_string(static_cast<unsigned>(gethostid())));
    EXPECT_FALSE(value(SI_HW_PROVIDER).empty());
    EXPECT_EQ(value(SI_SRPC_DOMAIN), "si.example");
}

TEST(Sysinfo, UnsetDomainIsEmpty) {
    ASSERT_EQ(setdomainname("(none)", 6), 0);
    EXPECT_EQ(value(SI_SRPC_DOMAIN), "");
    ASSERT_EQ(setdomainname("si.example", 10), 0);
}

TEST(Sysinfo, ShortBufferIsCutAndTheFullSizeReturned) {
    char buf[4];
    EXPECT_EQ(sysinfo(SI_HOSTNAME, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "si-");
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
