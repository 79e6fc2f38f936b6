// query_kernel_release: the release text of the running kernel's file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

#include "adm_skel.h"
#include "elf_release.h"

static const char METHOD[] = "query_kernel_release";

// The version text of an x86 boot image (its setup header carries a
// pointer to it), or empty when FD holds no such image.
static std::string boot_image_version(int fd) {
    unsigned char hdr[0x210];
    if (::pread(fd, hdr, sizeof hdr, 0) != static_cast<ssize_t>(sizeof hdr)) return "";
    if (std::memcmp(hdr + 0x202, "HdrS", 4) != 0) return "";
    unsigned protocol = hdr[0x206] | hdr[0x207] << 8;
    unsigned offset = hdr[0x20e] | hdr[0x20f] << 8;
    if (protocol < 0x200 || offset == 0) return "";
    char text[512];
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0x200 + static_cast<off_t>(offset));
    if (n <= 0) return "";
    text[n] = '\0';
    return text;
}

static bool is_elf(int fd) {
    char magic[4];
    return ::pread(fd, magic, 4, 0) == 4 && std::memcmp(magic, "\177ELF", 4) == 0;
}

int main() {
    adm_init();
    // The kernel's file, else its generic part; a host whose kernel lives in
    // neither is a Linux host, whose running kernel's image is in /boot.
    std::string path = "/kernel/unix";
    int fd = elf_release_open(path.c_str());
    if (fd < 0) fd = elf_release_open((path = "/kernel/genunix").c_str());
    bool linux_image = false;
    if (fd < 0) {
        struct utsname u;
        if (::uname(&u) == 0) {
            path = std::string("/boot/vmlinuz-") + u.release;
            fd = elf_release_open(path.c_str());
            linux_image = true;
        }
    }
    if (fd < 0) elf_release_open_failed(METHOD, path.c_str(), errno);

    elf_release_check_version(METHOD, fd);
    std::string rev;
    // A compressed Linux image is no ELF file: its setup header names it.
    if (linux_image && !is_elf(fd)) rev = boot_image_version(fd);
    if (rev.empty()) rev = elf_release_text(METHOD, fd, 0);
    adm_args_set("kernel_rev", ADM_STRING, rev.size(), rev.c_str());
    ::close(fd);
    std::exit(0);
}
