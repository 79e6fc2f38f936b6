// query_file_kind: the file's type as the file command describes it.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "adm_command.h"
#include "adm_skel.h"

static const char METHOD[] = "query_file_kind";

int main() {
    adm_init();
    const adm_catalog *cat = &adm_system_catalog;
    const char *path = adm_required_arg(cat, METHOD, "file");

    // Only a readability test: a FIFO must not block it, nor a terminal
    // become the method's controlling one.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "open", std::strerror(errno));
    ::close(fd);

    // The description alone (-b): file would print the name with its
    // unprintable bytes escaped, so the name could not be recognised and
    // cut off reliably. "--" keeps a name beginning with "-" a name.
    const char *argv[] = {"file", "-b", "--", path, nullptr};
    command_pipe cmd;
    if (command_open(argv, false, &cmd) != 0) adm_cat_fail(cat, ADM_CLEAN, 64, METHOD, path);
    std::string type;
    char line[1024];
    while (std::fgets(line, sizeof line, cmd.out)) {
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n') line[n - 1] = ' ';
        const char *p = line;
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        type += p;
    }
    command_close(&cmd);
    adm_args_set("file_type", ADM_STRING, type.size(), type.c_str());
    std::exit(0);
}
