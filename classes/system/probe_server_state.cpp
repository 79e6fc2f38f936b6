// probe_server_state: makes this host ready to serve network boots: the
// RARP and boot-parameter daemons running, the TFTP service enabled in
// inetd, and TFTP proven by a request the method sends itself.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adm_skel.h"
#include "adm_sysinfo.h"
#include "hostcfg_client.h"
#include "hostcfg_daemon.h"

static const char METHOD[] = "probe_server_state";
enum { MSG_START = 42, MSG_ENABLE = 45, MSG_NO_ANSWER_NEW = 88, MSG_NO_ANSWER = 89 };

static const adm_catalog *cat = &adm_system_catalog;
static const char *id;

// A path of the boot services: the one these methods name where this
// host has it (or its disabled form, PATH with "-"), else the one of this
// system's packages.
static std::string pick(const char *named, const char *packaged) {
    struct stat st;
    std::string disabled = std::string(named) + "-";
    if (::stat(named, &st) == 0 || ::stat(disabled.c_str(), &st) == 0 || !packaged) return named;
    return packaged;
}

// A daemon disabled by renaming it with a trailing "-" is enabled again.
static void reenable(const std::string &path) { (void)::rename((path + "-").c_str(), path.c_str()); }

static void start(const std::string &path, const char *arg) {
    int r = start_daemon(path.c_str(), arg);
    if (r != 0) adm_cat_fail(cat, ADM_CLEAN, MSG_START, id, path.c_str(), start_error_text(r).c_str());
}

static const char *required_present(const char *name) {
    adm_arg *arg;
    if (adm_args_geti(name, ADM_STRING, &arg) != ADM_SUCCESS)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, id, name);
    return arg->valuep ? arg->valuep : "";
}

static void set(const char *name, const char *value) {
    adm_args_set(name, ADM_STRING, std::strlen(value), value);
}

// Sends this host's TFTP service a read request and waits up to 16
// seconds for any answer.
static bool tftp_probe() {
    make_tftpboot_dir(id);
    std::string test_file = std::string(TFTPBOOT_DIR) + "/xx";
    int fd = ::open(test_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, "junk\n", 5);
        ::close(fd);
    }
    bool answered = false;
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    if (s >= 0 && ::ioctl(s, FIONBIO, &on) == 0) {
        struct sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(69);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Read request: opcode 1, "/xx", mode "netascii", and a padding byte.
        static const char request[16] = {0,   1,   '/', 'x', 'x', 0,   'n', 'e',
                                         't', 'a', 's', 'c', 'i', 'i', 0,   0};
        // Eight rounds of 2 seconds, the request sent again at the start of
        // each as a TFTP client would (a server still starting drops it);
        // an answer ends the wait at once, a refusal only its round's send.
        for (int i = 0; i < 8 && !answered; ++i) {
            struct timespec start;
            ::clock_gettime(CLOCK_MONOTONIC, &start);
            ::sendto(s, request, sizeof request, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
            for (long left = 2000; left > 0 && !answered;) {
                struct pollfd p = {s, POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(left)) > 0) {
                    char reply[5];
                    answered = ::recv(s, reply, sizeof reply, 0) >= 0;
                }
                struct timespec now;
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                left = 2000 - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
            }
        }
    }
    if (s >= 0) ::close(s);
    ::unlink(test_file.c_str());
    return answered;
}

int main() {
    adm_init();
    id = adm_method_id(METHOD);
    adm_err_cleanup(0, ADM_CLEAN);
    char host[257];
    if (sysinfo(SI_HOSTNAME, host, sizeof host) <= 0) host[0] = '\0';
    const char *isa, *karch, *machine, *release;
    if (int r = get_arch_strings(&isa, &karch, &machine, &release))
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, id, arch_xlate(r));

    std::string clienttype = required_present("clienttype");
    std::string servicetype = required_present("servicetype");
    if (clienttype.empty() && (servicetype.empty() || servicetype == "RUN")) {
        clienttype = "DISKLESS";
        set("clienttype", "DISKLESS");
    }
    if (servicetype.empty() && (clienttype.empty() || clienttype == "DISKLESS")) {
        servicetype = "RUN";
        set("servicetype", "RUN");
    }
    const char *if_arg = servicetype == "RUN"       ? "run_net_if"
                         : servicetype == "INSTALL" ? "install_net_if"
                                                    : nullptr;
    if (!if_arg)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, servicetype.empty() ? "\"\"" : servicetype.c_str(),
                     "servicetype");
    adm_arg *arg;
    if (adm_args_geti(if_arg, ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, id, if_arg);
    const char *net_if = arg->valuep;
    if (!*net_if) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, "\"\"", if_arg);

    // Boot request daemons.
    std::string rarpd = pick("/usr/sbin/in.rarpd", "/usr/sbin/rarpd");
    reenable(rarpd);
    if (check_rarpd(net_if) == 2) start(rarpd, net_if);
    std::string bootparamd = pick("/usr/sbin/rpc.bootparamd", nullptr);
    reenable(bootparamd);
    if (check_daemon("rpc.bootparamd", nullptr) == 2) start(bootparamd, nullptr);

    // Boot file service: TFTP through inetd, on every host (x86 clients
    // boot by PXE over TFTP too).
    std::string tftpd = pick("/usr/sbin/in.tftpd", nullptr);
    reenable(tftpd);
    std::string inetd_conf = pick("/etc/inet/inetd.conf", "/etc/inetd.conf");
    int r = modify_line_in_file(inetd_conf.c_str(), "in.tftpd", LINE_ENABLE);
    if (r != 0 && r != -17)
        adm_cat_fail(cat, ADM_CLEAN, MSG_ENABLE, id, "in.tftpd", inetd_conf.c_str(),
                     start_error_text(r).c_str());
    if (r == 0) {
        // inetd re-reads its configuration on SIGHUP.
        pid_t pid;
        if (check_daemon("inetd", &pid) == 1 && pid >= 1) ::kill(pid, SIGHUP);
        struct timespec wait = {5, 0};
        while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
    }
    if (!tftp_probe())
        adm_cat_note(cat, 0, r == 0 ? MSG_NO_ANSWER_NEW : MSG_NO_ANSWER, id, inetd_conf.c_str(), "in.tftpd",
                     "inetd", host);
    std::exit(0);
}
