/*
 * Finds daemons through /proc, starts them, and switches entries of a configuration file on or
 * off. The two checks scan a fresh process list on each call and return 1 for a match, 2 for none.
 * start_daemon folds launch errors, exit statuses and signals into one number, which
 * start_error_text turns back into words. modify_line_in_file edits the lines in memory and passes
 * the whole text to replace_db.
 */
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "hostcfg.h"
#include "hostcfg_command.h"
#include "hostcfg_daemon.h"

namespace {

std::string base_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Process {
    pid_t pid;
    std::string comm;
    std::vector<std::string> argv;
};

// The processes of this system, in process id order.
std::vector<Process> processes() {
    std::vector<Process> out;
    DIR *d = ::opendir("/proc");
    if (!d) return out;
    while (struct dirent *e = ::readdir(d)) {
        char *end;
        long pid = std::strtol(e->d_name, &end, 10);
        // Entries such as "self" are not wholly numeric, so they leave end short of the terminator
        // and are skipped.
        if (*end || pid <= 0) continue;
        Process p{static_cast<pid_t>(pid), "", {}};
        std::string dir = std::string("/proc/") + e->d_name;
        std::ifstream comm(dir + "/comm");
        std::getline(comm, p.comm);
        std::ifstream cmd(dir + "/cmdline", std::ios::binary);
        // Arguments in cmdline are separated by NUL bytes. A kernel thread has none, so argv may
        // be empty and must be tested before use.
        for (std::string a; std::getline(cmd, a, '\0');) p.argv.push_back(a);
        out.push_back(p);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const Process &a, const Process &b) { return a.pid < b.pid; });
    return out;
}

// The kernel cuts comm to 15 bytes, so a longer daemon name can match only through argv[0].
bool named(const Process &p, const std::string &name) {
    return p.comm == name || (!p.argv.empty() && base_of(p.argv[0]) == name);
}

std::vector<std::string> fields(const std::string &s) {
    std::vector<std::string> f;
    std::istringstream in(s);
    for (std::string w; in >> w;) f.push_back(w);
    return f;
}

}  // namespace

int check_daemon(const char *name, pid_t *pid) {
    for (const Process &p : processes())
        if (named(p, name)) {
            // The list is sorted, so the lowest matching process id is reported; without a match
            // *pid is left untouched.
            if (pid) *pid = p.pid;
            return 1;
        }
    return 2;
}

int check_rarpd(const char *ifname) {
    for (const Process &p : processes()) {
        if (!named(p, "in.rarpd") && !named(p, "rarpd")) continue;
        // Stays true when no interface is named on the command line, which counts as serving every
        // interface.
        bool any_interface = true;
        for (size_t i = 1; i < p.argv.size(); ++i) {
            const std::string &a = p.argv[i];
            if (a == "-b") {  // takes the boot directory
                // Skips the option's value, which would otherwise be taken for an interface name.
                ++i;
                continue;
            }
            if (a.size() > 1 && a[0] == '-') {
                // Options may be bundled, so "-ad" counts as "-a" too.
                if (a.find('a') != std::string::npos) return 1;
                continue;
            }
            any_interface = false;
            if (ifname && a == ifname) return 1;
        }
        if (any_interface) return 1;
    }
    return 2;
}

int start_daemon(const char *path, const char *arg) {
    if (!path || !*path) return EINVAL;
    // A null arg simply ends the vector after the path.
    const char *argv[] = {path, arg, nullptr};
    pid_t pid;
    int r = spawn_command(argv, -1, SPAWN_NEW_SESSION, &pid);
    if (r != 0) return r;
    // A daemon forks into the background and its first process exits; one
    // that stays in the foreground is running too.
    for (int waited = 0; waited < 3000; waited += 10) {
        int status;
        // Polls without blocking, sleeping 10 ms between tries, for about three seconds; an early
        // exit is seen within one step.
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        if (w == pid) {
            // A non-zero status is subtracted from START_EXITED, so status 3 returns START_EXITED
            // - 3; signals use START_KILLED in the same way.
            if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? 0 : START_EXITED - WEXITSTATUS(status);
            return START_KILLED - WTERMSIG(status);
        }
        struct timespec ts = {0, 10 * 1000 * 1000};
        ::nanosleep(&ts, nullptr);
    }
    return 0;
}

std::string start_error_text(int result) {
    // The lower range has to be tested first. The two stay distinct only while START_KILLED is
    // more than 255, the largest exit status, below START_EXITED.
    if (result <= START_KILLED) return "killed by signal " + std::to_string(START_KILLED - result);
    if (result <= START_EXITED) return "exited with status " + std::to_string(START_EXITED - result);
    int e = result < 0 ? -result : result;
    if (const char *text = ::strerrordesc_np(e)) return text;
    return std::to_string(result);
}

// Changes only the first entry that matches word. ENOENT can mean either a missing file or no
// matching entry.
int modify_line_in_file(const char *file, const char *word, int mode) {
    if (!file || !word || !*word || (mode != LINE_ENABLE && mode != LINE_DISABLE)) return EINVAL;
    struct stat st;
    if (::stat(file, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EISDIR;
    std::ifstream in(file, std::ios::binary);
    if (!in) return errno ? errno : EACCES;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    if (in.bad()) return EIO;
    for (std::string &line : lines) {
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        std::string body = line.substr(b);
        bool commented = false;
        // The longer mark is tried first; "#" alone would also match it and leave "<off>#" in the
        // entry.
        for (const char *mark : {"#<off>#", "#"})
            if (body.compare(0, std::strlen(mark), mark) == 0) {
                body = body.substr(std::strlen(mark));
                commented = true;
                break;
            }
        std::vector<std::string> f = fields(body);
        // Shorter lines are not taken for entries, so a brief remark that mentions the word is
        // passed over.
        if (f.size() < 6) continue;
        bool match = false;
        // A field matches whole or, if it holds a slash, by its last component:
        // "/usr/sbin/in.tftpd" matches "in.tftpd".
        for (const std::string &x : f)
            match = match || x == word || (x.find('/') != std::string::npos && base_of(x) == word);
        if (!match) continue;
        // The entry is already in the requested state, so the file is not rewritten.
        if (commented == (mode == LINE_DISABLE)) return -17;
        body = body.substr(body.find_first_not_of(" \t"));
        // Blanks before the entry, and between a removed mark and its text, are dropped.
        line = mode == LINE_ENABLE ? body : "#" + body;
        std::string text;
        for (const std::string &l : lines) text += l + "\n";
        return replace_db(file, text.c_str());
    }
    return ENOENT;
}

int make_tftpboot_dir(const char *) {
    if (::mkdir(TFTPBOOT_DIR, 0755) == 0) return 0;
    struct stat st;
    // An existing directory counts as success, also through a symbolic link, because stat follows
    // links.
    if (errno == EEXIST && ::stat(TFTPBOOT_DIR, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return errno == EEXIST ? ENOTDIR : errno;
}
