/*
 * Extracts the text of the .comment section from an ELF file, with libelf for the headers and
 * plain reads for the contents. The caller opens the file and passes the descriptor to
 * elf_release_text, which finds the section by name, reads it and has elf_comment_text tidy the
 * bytes. Errors on the way go through fail, which closes the descriptor and ends the process; on
 * success the descriptor stays open and belongs to the caller.
 */
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libelf.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "elf_release.h"

namespace {

const char MARKER[] = "@(#)";

// ELF must be null while no handle is open. TEXT is made before the call, so the cleanup here
// cannot change the errno it describes.
[[noreturn]] void fail(const char *method, int fd, Elf *elf, int n, const char *step, const char *text) {
    if (elf) ::elf_end(elf);
    ::close(fd);
    if (n == SYS_MSG_ELF_VERSION) adm_cat_fail(&adm_system_catalog, ADM_CLEAN, n, method);
    adm_cat_fail(&adm_system_catalog, ADM_CLEAN, n, method, step, text);
}

// The section header fields the extraction needs, from either class.
struct section {
    // An offset into the section name table, which elf_strptr turns into text.
    size_t name;
    off_t offset;
    size_t size;
};

bool section_header(Elf_Scn *scn, bool wide, section &s) {
    if (wide) {
        const Elf64_Shdr *h = ::elf64_getshdr(scn);
        if (!h) return false;
        s = {h->sh_name, static_cast<off_t>(h->sh_offset), static_cast<size_t>(h->sh_size)};
    } else {
        const Elf32_Shdr *h = ::elf32_getshdr(scn);
        if (!h) return false;
        s = {h->sh_name, static_cast<off_t>(h->sh_offset), h->sh_size};
    }
    return true;
}

}  // namespace

int elf_release_open(const char *path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

void elf_release_open_failed(const char *method, const char *path, int err) {
    std::string what = std::string("open ") + path;
    adm_cat_fail(&adm_system_catalog, ADM_CLEAN, SYS_MSG_OPEN_FAILED, method, what.c_str(),
                 std::strerror(err));
}

void elf_release_check_version(const char *method, int fd) {
    // libelf requires this call before elf_begin, so elf_release_text makes it first.
    if (::elf_version(EV_CURRENT) == EV_NONE)
        fail(method, fd, nullptr, SYS_MSG_ELF_VERSION, nullptr, nullptr);
}

// Turns nulls into newlines and markers into blanks, drops the final character and then the
// leading white space. The bytes "@(#)rel 5" with a closing null thus give "rel 5".
std::string elf_comment_text(const char *buf, size_t n) {
    std::string text(buf, n);
    for (char &c : text)
        if (c == '\0') c = '\n';
    for (size_t at; (at = text.find(MARKER)) != std::string::npos;) text.replace(at, 4, "    ");
    if (!text.empty()) text.pop_back();
    size_t from = text.compare(0, 4, MARKER) == 0 ? 4 : 0;
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    return text.substr(from);
}

// LIMIT caps the bytes read, and 0 means no cap: a section of 5000 bytes with limit 1024 yields
// its first 1024.
std::string elf_release_text(const char *method, int fd, size_t limit) {
    elf_release_check_version(method, fd);
    Elf *elf = ::elf_begin(fd, ELF_C_READ, nullptr);
    if (!elf) fail(method, fd, nullptr, ADM_MSG_FAILED, "elf_begin", ::elf_errmsg(-1));

    // 32-bit files through the 32-bit calls, 64-bit ones through theirs.
    size_t ident_size = 0;
    const char *ident = ::elf_getident(elf, &ident_size);
    // A file without a usable ident takes the 32-bit path, where elf32_getehdr fails and its error
    // is reported.
    bool wide = ident && ident_size > EI_CLASS && ident[EI_CLASS] == ELFCLASS64;
    size_t strndx;
    if (wide) {
        const Elf64_Ehdr *eh = ::elf64_getehdr(elf);
        if (!eh) fail(method, fd, elf, ADM_MSG_FAILED, "elf64_getehdr", ::elf_errmsg(-1));
        strndx = eh->e_shstrndx;
    } else {
        const Elf32_Ehdr *eh = ::elf32_getehdr(elf);
        if (!eh) fail(method, fd, elf, ADM_MSG_FAILED, "elf32_getehdr", ::elf_errmsg(-1));
        strndx = eh->e_shstrndx;
    }
    // With very many sections the header holds an escape and the real index
    // stands in the first section header.
    if (strndx == SHN_XINDEX && ::elf_getshdrstrndx(elf, &strndx) != 0)
        fail(method, fd, elf, ADM_MSG_FAILED, "elf_getshdrstrndx", ::elf_errmsg(-1));

    section comment{};
    bool found = false;
    // The found test comes before the advance, so the first .comment section is the one used.
    for (Elf_Scn *scn = nullptr; !found && (scn = ::elf_nextscn(elf, scn));) {
        section s;
        if (!section_header(scn, wide, s)) continue;
        const char *name = ::elf_strptr(elf, strndx, s.name);
        if (name && std::strcmp(name, ".comment") == 0) comment = s, found = true;
    }
    // A file without the section is no error; the result is empty, as it is for an empty section.
    if (!found) {
        ::elf_end(elf);
        return "";
    }

    // A section that claims more than the file holds is a short read, found
    // before any space is set aside for it.
    size_t want = limit && comment.size > limit ? limit : comment.size;
    struct stat st;
    if (::fstat(fd, &st) != 0) fail(method, fd, elf, ADM_MSG_FAILED, "read", std::strerror(errno));
    // The offset is checked first, so the subtraction cannot go negative and wrap to a huge size.
    // In a file of 1000 bytes, offset 900 leaves 100, and a wish for 200 fails.
    if (comment.offset < 0 || comment.offset > st.st_size ||
        want > static_cast<size_t>(st.st_size - comment.offset))
        fail(method, fd, elf, ADM_MSG_FAILED, "read", std::strerror(ENODATA));
    std::string buf(want, '\0');
    size_t got = 0;
    while (got < want) {
        // pread may return fewer bytes than asked, so each pass continues after those already
        // read. An interrupted call is repeated, and an end of file before WANT bytes is reported
        // as ENODATA.
        ssize_t r = ::pread(fd, buf.data() + got, want - got, comment.offset + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) fail(method, fd, elf, ADM_MSG_FAILED, "read", std::strerror(r < 0 ? errno : ENODATA));
        got += static_cast<size_t>(r);
    }
    ::elf_end(elf);
    return elf_comment_text(buf.data(), buf.size());
}
