/*
 * Turns what the kernel reports into a small set of fixed names. The machine string from uname, or
 * an environment setting in its place, selects an instruction set and a kernel architecture; the
 * statfs magic of a path selects a file system type name. get_arch_strings returns 0 or an
 * ARCH_ERR code, which arch_xlate turns into text, while fs_type_name reports failure as -1 with
 * errno set.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/statfs.h>
#include <sys/utsname.h>

#include "hostcfg_client.h"

namespace {

bool starts_with(const char *s, const char *prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// The instruction set of a Linux machine name, or null.
const char *isa_of_machine(const char *m) {
    // The last test takes i386 to i686: "i686" passes and "i786" does not. The length is checked
    // before m + 2 is read.
    if (std::strcmp(m, "x86_64") == 0 || std::strcmp(m, "amd64") == 0 || std::strcmp(m, "i86pc") == 0 ||
        (m[0] == 'i' && std::strlen(m) == 4 && std::strcmp(m + 2, "86") == 0 && m[1] >= '3' && m[1] <= '6'))
        return "i386";
    if (starts_with(m, "sparc")) return "sparc";
    return nullptr;
}

}  // namespace

int get_arch_strings(const char **isa, const char **karch, const char **machine, const char **release) {
    // Static because *machine and *release point into it, so a later call overwrites the strings
    // handed out by an earlier one.
    static struct utsname u;
    if (::uname(&u) != 0) return ARCH_ERR_UNAME;
    const char *set = std::getenv(INSTRUCTION_SET_SETTING);
    const char *i;
    // An empty setting counts as unset. One that is set overrides the machine name, but uname must
    // still succeed, since the machine and release strings come from it.
    if (set && *set) {
        if (std::strcmp(set, "i386") != 0 && std::strcmp(set, "sparc") != 0) return ARCH_ERR_SETTING;
        i = set;
    } else if (!(i = isa_of_machine(u.machine))) {
        return ARCH_ERR_MACHINE;
    }
    *isa = std::strcmp(i, "i386") == 0 ? "i386" : "sparc";
    *karch = std::strcmp(i, "i386") == 0 ? "i86pc" : "sparc";
    *machine = u.machine;
    *release = u.release;
    return 0;
}

const char *arch_xlate(int err) {
    switch (err) {
        case ARCH_ERR_UNAME:
            return "the machine name of this host cannot be read";
        case ARCH_ERR_MACHINE:
            return "the machine of this host has no known instruction set";
        case ARCH_ERR_SETTING:
            return "ADM_INSTRUCTION_SET names no known instruction set (i386 or sparc)";
        default:
            return "unknown architecture error";
    }
}

// A prefix match, so longer strings that begin with either name pass too.
bool isa_is_x86(const char *isa) { return starts_with(isa, "i386") || starts_with(isa, "i86pc"); }

int fs_type_name(const char *path, char *buf, size_t size) {
    struct statfs s;
    if (::statfs(path, &s) != 0) return -1;
    // Network and pseudo file systems keep their own names; every other
    // one is a local file system of this server, which is what "ufs" means.
    static const struct {
        unsigned long magic;
        const char *name;
    } known[] = {
        {0x6969, "nfs"},
        {0xFF534D42, "cifs"},
        {0xFE534D42, "smb2"},
        {0x65735546, "fuse"},
        {0x9fa0, "proc"},
        {0x62656572, "sysfs"},
        {0x1cd1, "devpts"},
        {0x27e0eb, "cgroup"},
        {0x63677270, "cgroup2"},
        {0x64626720, "debugfs"},
        {0x73636673, "securityfs"},
        {0x19800202, "mqueue"},
        {0x74726163, "tracefs"},
        {0x6165676C, "pstorefs"},
        {0xcafe4a11, "bpf"},
        {0x0187, "autofs"},
        {0x42494e4d, "binfmt_misc"},
        {0x958458f6, "hugetlbfs"},
        {0x62656570, "configfs"},
    };
    const char *name = "ufs";
    for (const auto &k : known)
        if (static_cast<unsigned long>(s.f_type) == k.magic) name = k.name;
    // The terminator needs a byte as well: "ufs" takes a SIZE of at least 4. Checking first keeps
    // strcpy within BUF.
    if (std::strlen(name) >= size) {
        errno = ERANGE;
        return -1;
    }
    std::strcpy(buf, name);
    return 0;
}
