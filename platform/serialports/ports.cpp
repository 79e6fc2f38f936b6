#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "tables.h"

namespace sp {

namespace {

constexpr char TERM_DIR[] = "/dev/term";

// The key names are sorted by: each run of digits becomes a "0", its
// length and its digits without leading zeros, so that a plain comparison
// puts ttyS2 before ttyS10. A digit run compares with other characters as
// its first digit would, since "0" is below every digit but none other.
std::string sort_key(const std::string &name) {
    std::string key;
    key.reserve(name.size() + 4);
    for (size_t i = 0; i < name.size();) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            key += name[i++];
            continue;
        }
        size_t e = i;
        while (e < name.size() && std::isdigit(static_cast<unsigned char>(name[e]))) ++e;
        while (i + 1 < e && name[i] == '0') ++i;
        key += '0';
        key += static_cast<char>(std::min<size_t>(e - i, 255));
        key.append(name, i, e - i);
        i = e;
    }
    return key;
}

bool has_term_dir() {
    struct stat st;
    return ::stat(TERM_DIR, &st) == 0 && S_ISDIR(st.st_mode);
}

// Outside /dev/term only the serial devices count as ports.
bool serial_dev_name(const char *name) {
    return std::strncmp(name, "ttyS", 4) == 0 || std::strncmp(name, "ttyUSB", 6) == 0;
}

bool char_device(const std::string &path, dev_t *rdev) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    if (rdev) *rdev = st.st_rdev;
    return true;
}

bool read_dev_number(const std::string &path, dev_t &rdev) {
    FILE *f = std::fopen(path.c_str(), "re");
    if (!f) return false;
    unsigned maj, min;
    bool ok = std::fscanf(f, "%u:%u", &maj, &min) == 2;
    std::fclose(f);
    if (ok) rdev = makedev(maj, min);
    return ok;
}

}  // namespace

int list_ports(std::vector<std::string> &names, std::string &dir) {
    names.clear();
    bool term = has_term_dir();
    dir = term ? TERM_DIR : "/dev";
    DIR *d = ::opendir(dir.c_str());
    if (!d) return errno;
    // Each name with its sort key in front, so that one sort orders them.
    std::vector<std::string> keyed;
    errno = 0;
    while (struct dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.' || (!term && !serial_dev_name(e->d_name))) continue;
        // The entry's type saves a stat for each of many ports; links are
        // followed to what they name.
        if (e->d_type != DT_CHR && !((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) &&
                                     char_device(dir + "/" + e->d_name, nullptr)))
            continue;
        std::string name = e->d_name;
        keyed.push_back(sort_key(name) + '\0' + name);
    }
    int err = errno;
    ::closedir(d);
    if (err) return err;
    std::sort(keyed.begin(), keyed.end());
    names.reserve(keyed.size());
    for (const std::string &k : keyed) names.push_back(k.substr(k.find('\0') + 1));
    return 0;
}

bool find_port(const char *name, Port &port, dev_t &rdev) {
    if (!name || !*name || name[0] == '.' || std::strchr(name, '/')) return false;
    bool term = has_term_dir();
    if (!term && !serial_dev_name(name)) return false;
    port.name = name;
    port.device = std::string(term ? TERM_DIR : "/dev") + "/" + name;
    return char_device(port.device, &rdev);
}

bool is_console(dev_t rdev) {
    // /dev/console is the console device itself where it is a node of its
    // own or a link to one; the generic console node stands for the active
    // consoles the kernel names.
    struct stat st;
    if (::stat("/dev/console", &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev != makedev(5, 1) &&
        st.st_rdev == rdev)
        return true;
    FILE *f = std::fopen("/sys/class/tty/console/active", "re");
    if (!f) return false;
    char name[256];
    bool found = false;
    while (!found && std::fscanf(f, "%255s", name) == 1) {
        // Virtual terminals are not serial ports.
        bool vt =
            std::strncmp(name, "tty", 3) == 0 && std::strspn(name + 3, "0123456789") == std::strlen(name + 3);
        dev_t con;
        if (!vt && read_dev_number(std::string("/sys/class/tty/") + name + "/dev", con) && con == rdev)
            found = true;
    }
    std::fclose(f);
    return found;
}

}  // namespace sp
