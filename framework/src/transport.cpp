// Runs on other hosts: the transport command ($ADM_RSH, by default ssh
// reusing one connection per host), the request written to its standard
// input and the reply read from its standard output, and what it said on
// standard error when the run could not be made.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runner.h"

extern char **environ;

namespace adm {

namespace {

// A directory of this user's only, for the transport's connection sockets:
// $XDG_RUNTIME_DIR/adm, else /tmp/adm-UID. "" when none can be had safely.
std::string socket_dir() {
    auto own_private_dir = [](const std::string &d) {
        struct stat st;
        if (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return false;
        return ::lstat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
               (st.st_mode & 077) == 0;
    };
    const char *xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg == '/' && own_private_dir(std::string(xdg) + "/adm")) return std::string(xdg) + "/adm";
    std::string tmp = "/tmp/adm-" + std::to_string(::geteuid());
    return own_private_dir(tmp) ? tmp : "";
}

// The transport's command line before "-- HOST adm agent". The default is
// ssh that never asks for a password, with one master connection per host
// kept for a minute, so that further runs skip the login.
std::vector<std::string> transport_words() {
    if (const char *rsh = std::getenv("ADM_RSH")) return split(rsh, ' ', true);
    std::vector<std::string> argv = {"ssh", "-o", "BatchMode=yes"};
    std::string dir = socket_dir();
    if (!dir.empty())
        argv.insert(argv.end(), {"-o", "ControlMaster=auto", "-o", "ControlPath=" + dir + "/ssh-%C", "-o",
                                 "ControlPersist=60"});
    return argv;
}

// The transport's last words on standard error, for a failure message.
std::string last_line(const std::string &text) {
    size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return "";
    size_t start = text.rfind('\n', end);
    return printable(text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start + 1)), 300);
}

// Writes REQ to SOCK while reading the reply from SOCK and the transport's
// standard error from ERR, until the reply ends. A master connection left in
// the background may hold standard error open, so its end is not awaited.
void exchange(int sock, int err, const std::string &req, std::string &reply, std::string &said) {
    size_t sent = 0;
    if (req.empty()) ::shutdown(sock, SHUT_WR);
    bool reading = true;
    while (reading) {
        struct pollfd fds[2] = {{sock, static_cast<short>(POLLIN | (sent < req.size() ? POLLOUT : 0)), 0},
                                {err, POLLIN, 0}};
        if (::poll(fds, err >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if ((fds[0].revents & POLLOUT) && sent < req.size()) {
            ssize_t n = ::send(sock, req.data() + sent, req.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                sent = req.size();  // the peer is gone
            if (sent == req.size()) ::shutdown(sock, SHUT_WR);
        }
        char buf[65536];
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(sock, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                reply.append(buf, static_cast<size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                reading = false;
        }
        if (err >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::read(err, buf, sizeof buf);
            if (n > 0 && said.size() < 65536)
                said.append(buf, static_cast<size_t>(n));
            else if (n <= 0)
                err = -1;
        }
    }
}

}  // namespace

Result run_remote(const std::string &host, const std::string &cls, const std::string &method,
                  const std::vector<Arg> &args) {
    Result res;
    res.host = host, res.cls = cls, res.method = method;
    auto unreachable = [&](const std::string &why) {
        res.failure = "cannot reach host " + host + ": " + why;
    };
    std::vector<std::string> argv = transport_words();
    if (argv.empty()) {
        unreachable("ADM_RSH names no program");
        return res;
    }
    // "--" ends the transport's options: whatever the host text is, it can
    // only ever be taken as the host.
    argv.insert(argv.end(), {"--", host, "adm", "agent"});

    Writer w;
    w.magic(REQUEST_MAGIC);
    w.tag(TAG_REQUEST);
    w.str(cls);
    w.str(method);
    put_args(w, args);

    // The request and reply go over a socket, so that a transport that goes
    // away gives an error rather than a signal; standard error over a pipe.
    int sv[2], ep[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        unreachable(std::strerror(errno));
        return res;
    }
    if (::pipe2(ep, O_CLOEXEC) != 0) {
        unreachable(std::strerror(errno));
        ::close(sv[0]), ::close(sv[1]);
        return res;
    }
    posix_spawn_file_actions_t fa;
    ::posix_spawn_file_actions_init(&fa);
    ::posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
    ::posix_spawn_file_actions_adddup2(&fa, sv[1], 1);
    ::posix_spawn_file_actions_adddup2(&fa, ep[1], 2);
    ::posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    std::vector<char *> cargv;
    for (auto &a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid;
    int rc = ::posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
    ::posix_spawn_file_actions_destroy(&fa);
    ::close(sv[1]), ::close(ep[1]);
    if (rc != 0) {
        unreachable("cannot run " + argv[0] + ": " + std::strerror(rc));
        ::close(sv[0]), ::close(ep[0]);
        return res;
    }
    std::string reply, said;
    exchange(sv[0], ep[0], w.data(), reply, said);
    ::close(sv[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // What is left on standard error now that the transport has ended.
    ::fcntl(ep[0], F_SETFL, O_NONBLOCK);
    char buf[4096];
    for (ssize_t n; said.size() < 65536 && (n = ::read(ep[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    ::close(ep[0]);

    Reader r(reply);
    if (!get_result(r, res)) {
        res = Result();
        res.cls = cls;
        std::string why = last_line(said);
        if (why.empty())
            why = argv[0] + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                               : " " + signal_text(WTERMSIG(status)));
        unreachable(why);
    } else if (!said.empty()) {
        // The run was made: what the method or the transport printed on the
        // far side goes to standard error, as a local method's output does.
        (void)!::write(2, said.data(), said.size());
    }
    res.host = host;
    res.method = method;
    if (!res.failure.empty()) res.exit = 2;
    return res;
}

}  // namespace adm
