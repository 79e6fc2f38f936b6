// tailor_client_root: turns a client root directory on this server into the
// root of a bootable diskless or cache-only client: its file system table,
// host table and boot-time markers.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "adm_skel.h"
#include "hostcfg_client.h"
#include "hostcfg_command.h"
#include "hostcfg_net.h"

static const char METHOD[] = "tailor_client_root";
enum { MSG_COMMAND = 37, MSG_ENTRY = 38, MSG_MKDIR = 40, MSG_FILE = 44 };

// Every composed path and command line must fit the method's 1024-byte
// buffers.
constexpr size_t BUF_SIZE = 1024;

// Options for the cache-only client's root, which the client writes to, hence rw and non-shared.
// With demandconst the cache is compared with the server only on request; the cron line that main
// adds makes that request. The cachedir lies under /.cache, which main creates in the client's
// root.
static const char CACHE_RW[] =
    "rw,backfstype=nfs,cachedir=/.cache/rootcache,backpath=/"
    ",non-shared,demandconst,cacheid=rootcache,local-access";
// For the file systems the client only reads: /usr, /usr/xpanel and /usr/kvm. They share the
// root's cache directory.
static const char CACHE_RO[] = "ro,backfstype=nfs,cachedir=/.cache/rootcache,demandconst,local-access";

// The script of the secondary boot interpreter for x86 clients, written as
// it stands.
static const char *const BOOTRC[] = {
    "# Set Primary Drive Boot Path\n",
    "#setprop boot-path %s\n",
    "#\n",
    "# The initial boot properties are set during installation.\n",
    "# boot-path and boot-args should be set by this point.\n",
    "#\n",
    "# ===========================================================================\n",
    "\n",
    "getprop boot-path bp\n",
    "getprop boot-args bootargs\n",
    "if .${bootargs} = .kernel/unix\n",
    "\tset bootargs \"\"\n",
    "endif\n",
    "\n",
    "set def_bootfile kernel/unix\n",
    "set ba0 bogus_response\n",
    "set cmd_err 0\n",
    "\n",
    "echo\n",
    "echo \"<<< Current Boot Parameters >>>\"\n",
    "echo \"Boot path: ${bp}\"\n",
    "echo \"Boot args: ${bootargs}\"\n",
    "echo\n",
    "\n",
    "# Comment out the next line if automatic booting is not wanted.\n",
    "set boot_timeout 60\n",
    "\n",
    "# Offer the choices.\n",
    "echo \"Type    b [file-name] [boot-flags] <ENTER>      to boot with options\"\n",
    "echo \"or      i <ENTER>                               to enter boot interpreter\"\n",
    "echo \"or      <ENTER>                                 to boot with defaults\"\n",
    "echo\n",
    "if .${boot_timeout} != .\n",
    "\techo \"<<< timeout in ${boot_timeout} seconds >>>\"\n",
    "\techo\n",
    "endif\n",
    "echo -n \"Select (b)oot or (i)nterpreter: \"\n",
    "\n",
    "# Read the reply words, with a time-out when one is set.\n",
    "if .${boot_timeout} = .\n",
    "\tread ba0 ba1 ba2 ba3 ba4 ba5 ba6 ba7 ba8\n",
    "else\n",
    "\treadt ${boot_timeout} ba0 ba1 ba2 ba3 ba4 ba5 ba6 ba7 ba8\n",
    "endif\n",
    "\n",
    "# Act on the reply.\n",
    "if .${ba0} = .i\n",
    "\techo \"Entering boot interpreter - type ctrl-d to resume boot\"\n",
    "\tconsole\n",
    "\tif .${bootfile} = .\n",
    "\t\tset bootfile ${def_bootfile}\n",
    "\tendif\n",
    "elseif .${ba0} = .b\n",
    "\t# A first word that starts with \"-\" is a boot flag: boot the default file.\n",
    "\tif .${ba1} ~ .-*\n",
    "\t\tset bootargs ${ba1}\n",
    "\t\tset bootfile ${def_bootfile}\n",
    "\telseif .${ba1} != .\n",
    "\t\tset bootfile ${ba1}\n",
    "\telse\n",
    "\t\tset bootfile ${def_bootfile}\n",
    "\tendif\n",
    "\tset bootargs \"${bootargs} ${ba2} ${ba3} ${ba4} ${ba5} ${ba6} ${ba7} ${ba8}\"\n",
    "\tsetprop boot-args ${bootargs}\n",
    "elseif .${ba0} != .\n",
    "\techo \"invalid response: \\\"${ba0}\\\"\"\n",
    "\tset cmd_err 1\n",
    "\tif .${bootfile} = .\n",
    "\t\tset bootfile ${def_bootfile}\n",
    "\tendif\n",
    "else\n",
    "\tif .${bootfile} = .\n",
    "\t\tset bootfile ${def_bootfile}\n",
    "\tendif\n",
    "endif\n",
    "\n",
    "setprop whoami $bootfile\n",
    "\n",
    "# A bad reply shows the choices again; a boot file that cannot be run is\n",
    "# reported and the choice is offered again.\n",
    "if .${cmd_err} = .1\n",
    "\tsource /etc/bootrc\n",
    "else\n",
    "\trun $bootfile\n",
    "\techo \"could not run ${bootfile}\"\n",
    "\tset bootfile \"\"\n",
    "\tsource /etc/bootrc\n",
    "endif\n",
    "\n",
    "# ===========================================================================\n",
    "# End of the boot script.\n"};
// A comma forgotten between two lines of the script would silently join them into one string; the
// count catches that, and has to be changed whenever a line is added or removed.
static_assert(sizeof BOOTRC / sizeof BOOTRC[0] == 91);

static const adm_catalog *cat = &adm_system_catalog;
static const char *id;
// The cleanliness the helpers report when they end the run. It moves to partial once the root's
// entry is in the vfstab, and main sets it back only at the very end.
static int clean = ADM_CLEAN;

// Changes the helpers' copy and the library's status together; setting just one would let a
// failure message and the method's own status disagree.
static void set_clean(int status) {
    clean = status;
    adm_err_cleanup(0, status);
}

// An empty value would leave a gap in the error message, so it is shown as a pair of quotes.
static const char *shown(const char *v) { return *v ? v : "\"\""; }

// Refuses VALUE of argument NAME when VALUE and EXTRA bytes around it would
// not fit a buffer.
static void check_length(const char *name, const char *value, size_t extra) {
    // The comparison is >= because the terminating NUL needs a byte too: with EXTRA 10, a value of
    // 1013 characters passes (1023) and one of 1014 is refused.
    if (std::strlen(value) + extra >= BUF_SIZE)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, value, name);
}

// Reads errno, so it has to be called before a close or another call can overwrite the reason of
// the failure.
static std::string file_error(const std::string &path) { return path + ": " + std::strerror(errno); }

// Adds an entry of seven fields to the vfstab; a failure ends the method
// with the entry's device (or REPORTED, when given) under the cleanliness
// in force.
static void add_entry(const std::string &vfstab, const std::string &dev, const char *fsck, const char *mnt,
                      const char *type, const char *pass, const char *boot, const char *opts,
                      const char *reported = nullptr) {
    // The arguments are passed in the column order of a vfstab line: device, device to check,
    // mount point, type, check pass, mount at boot, options. The cache-only client's /tmp is thus
    // given as swap, -, /tmp, tmpfs, -, yes, -.
    if (mntadd(vfstab.c_str(), dev.c_str(), fsck, mnt, type, pass, boot, opts) != 0)
        adm_cat_fail(cat, clean, MSG_ENTRY, id, reported ? reported : dev.c_str(), vfstab.c_str());
}

// Reduces the vfstab to its comment lines: grep's output goes to a private
// temporary file, which mv then puts over the table.
static void clear_vfstab(const std::string &vfstab) {
    // A writable array, since mkostemp replaces the six X characters in place with the name it
    // chose.
    char tmp[] = "/tmp/vfstab.XXXXXX";
    int fd = ::mkostemp(tmp, O_CLOEXEC);
    if (fd < 0) adm_cat_fail(cat, clean, MSG_COMMAND, id, "mkstemp /tmp/vfstab.XXXXXX", std::strerror(errno));
    // This joined text serves only the error messages; the command itself is run from separate
    // words.
    std::string grep = "/usr/bin/grep ^# " + vfstab, comments;
    // Only a negative result ends the run. When no comment line comes back, the steps below go on
    // and replace the table with an empty one.
    if (run_command({"/usr/bin/grep", "^#", vfstab}, &comments) < 0) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp);
        adm_cat_fail(cat, clean, MSG_COMMAND, id, grep.c_str(), std::strerror(e));
    }
    // grep's messages come with its output; only the comment lines are the
    // table's.
    std::string header;
    // Walks the output line by line, keeping a last line that has no newline. From "#a\ngrep:
    // x\n#b" the pieces start at 0, 3 and 11; the middle one does not begin with "#", so the
    // header becomes "#a\n#b".
    for (size_t pos = 0; pos < comments.size();) {
        size_t nl = comments.find('\n', pos);
        size_t end = nl == std::string::npos ? comments.size() : nl + 1;
        if (comments[pos] == '#') header.append(comments, pos, end - pos);
        pos = end;
    }
    comments = header;
    // The table keeps its mode when the temporary file takes its place; a
    // temporary file that cannot be written leaves the table as it is.
    struct stat st;
    // mkostemp creates the file with mode 0600, which mv would carry over to the table and so shut
    // out other readers. The mask drops the file type bits from st_mode; 0644 is used when there
    // is no table to copy the mode from.
    bool ok = ::fchmod(fd, ::stat(vfstab.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644) == 0;
    for (size_t off = 0; ok && off < comments.size();) {
        ssize_t n = ::write(fd, comments.data() + off, comments.size() - off);
        // An interrupted write has stored nothing, so the same bytes are tried again. A short
        // write moves the offset instead: if 4096 of 5000 bytes are taken, the next round sends
        // the remaining 904.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) off += static_cast<size_t>(n);
    }
    // Saved before close and unlink can change it. A close error can be a delayed write error, so
    // it also stops the replacement, but it does not hide an earlier failure.
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp);
        adm_cat_fail(cat, clean, MSG_COMMAND, id, grep.c_str(), std::strerror(e));
    }
    // A plain rename would fail if /tmp is a different file system from the client's root; mv
    // copies in that case. With -T the table's path is taken as the target itself, not as a
    // directory to move the file into.
    int r = run_command({"/usr/bin/mv", "-T", tmp, vfstab}, nullptr);
    e = errno;
    ::unlink(tmp);  // left only when mv failed
    if (r < 0)
        adm_cat_fail(cat, clean, MSG_COMMAND, id, (std::string("/usr/bin/mv ") + tmp + " " + vfstab).c_str(),
                     std::strerror(e));
}

// Maps each server interface that has a host entry in the client's host
// table; interfaces without a readable address or host entry are skipped.
static void add_server_hosts(const std::string &hosts) {
    // enum_interfaces leaves a buffer in the list that this function has to free. Its ifc_len is
    // in bytes, so it is divided by the record size to get the number of interfaces.
    struct ifconf list;
    if (enum_interfaces(&list) == -1) return;
    size_t count = static_cast<size_t>(list.ifc_len) / IF_RECORD_SIZE;
    for (size_t i = 0; i < count; ++i) {
        // A record begins with the interface's name, so its address can be used directly as a
        // string.
        const char *name = list.ifc_buf + i * IF_RECORD_SIZE;
        char addr[IF_ADDR_SIZE];
        if (query_if_address(name, addr) != 0) continue;
        in_addr_t a = ::inet_addr(addr);
        // The lookup takes the binary address in network order, as inet_addr returns it. The
        // result lives in static storage that the next lookup overwrites, so h_name is used before
        // the loop goes on.
        struct hostent *h = ::gethostbyaddr(&a, 4, AF_INET);
        if (!h) continue;
        if (set_hosts(hosts.c_str(), addr, h->h_name) != 0)
            adm_cat_fail(cat, clean, MSG_ENTRY, id, h->h_name, hosts.c_str());
    }
    std::free(list.ifc_buf);
}

static void write_bootrc(const std::string &path) {
    struct stat st;
    // A boot script that is already there is kept, with whatever changes it has. stat follows
    // links, so a dangling link gives ENOENT here and is then refused by O_EXCL at the open.
    if (::stat(path.c_str(), &st) == 0) return;
    if (errno != ENOENT) adm_cat_fail(cat, clean, MSG_FILE, id, file_error(path).c_str());
    // Created only where nothing is: not even a dangling link is followed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_SYNC | O_CLOEXEC, 0644);
    if (fd < 0) adm_cat_fail(cat, clean, MSG_FILE, id, file_error(path).c_str());
    for (const char *line : BOOTRC) {
        size_t n = std::strlen(line);
        // A short write counts as a failure too. The message is built before the close, which
        // could change errno.
        if (::write(fd, line, n) != static_cast<ssize_t>(n)) {
            std::string text = file_error(path);
            ::close(fd);
            adm_cat_fail(cat, clean, MSG_FILE, id, text.c_str());
        }
    }
    ::close(fd);
}

// Runs a command on one path; its result is not needed.
static void run_on(const char *command, const std::string &path) { run_command({command, path}, nullptr); }

// All arguments are read and checked before clear_vfstab makes the first change, so a refusal up
// to there can report a clean state. After that the order is mount table, host table, then
// boot-time files; new checks of the input belong above the call of clear_vfstab.
int main() {
    adm_init();
    id = adm_method_id(METHOD);
    set_clean(ADM_CLEAN);

    const char *clienttype, *hostname, *ip_addr, *run_hostname, *run_ip_addr;
    // An absent client type means a diskless one. For the arguments whose default is empty, a
    // result of 1 is treated below as no value given.
    _get_input_arg("clienttype", &clienttype, id, "DISKLESS", 1);
    if (std::strcmp(clienttype, "DISKLESS") != 0 && std::strcmp(clienttype, "COC") != 0)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, shown(clienttype), "clienttype");
    bool coc = std::strcmp(clienttype, "COC") == 0;
    if (_get_input_arg("hostname", &hostname, id, "", 1) == 1)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, "\"\"", "hostname");
    if (_get_input_arg("ip_addr", &ip_addr, id, "", 1) == 1)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, "\"\"", "ip_addr");
    if (_get_input_arg("run_hostname", &run_hostname, id, "", 1) == 1)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, "\"\"", "run_hostname");
    _get_input_arg("run_ip_addr", &run_ip_addr, id, "", 0);

    const char *isa, *karch, *machine, *release;
    if (int e = get_arch_strings(&isa, &karch, &machine, &release))
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, id, arch_xlate(e));

    const char *rootpath, *swappath, *execpath, *kvmpath, *sharepath;
    const char *profile, *profile_dir, *profile_server, *nameservice, *timezone;
    if (_get_input_arg("rootpath", &rootpath, id, "", 1) == 1)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, id, "rootpath");
    if (_get_input_arg("swappath", &swappath, id, "", 1) == 1)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, id, "swappath");
    if (_get_input_arg("execpath", &execpath, id, "", 1) == 1)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, id, "execpath");
    // Optional: an empty kvmpath only means that the client gets no /usr/kvm entry.
    _get_input_arg("kvmpath", &kvmpath, id, "", 1);
    _get_input_arg("sharepath", &sharepath, id, "", 1);
    _get_input_arg("profile", &profile, id, "", 0);
    _get_input_arg("profile_dir", &profile_dir, id, "", 0);
    _get_input_arg("profile_server", &profile_server, id, "", 0);
    _get_input_arg("nameservice", &nameservice, id, "", 0);
    _get_input_arg("timezone", &timezone, id, "", 0);

    // The longest texts built from each value: "<run_hostname>:<path>/xpanel"
    // for the server paths, "<root>/var/spool/cron/crontabs/root" and
    // "<root>/.autoinstall/<profile>" below the root.
    size_t server = std::strlen(run_hostname) + 1 + sizeof "/xpanel";
    // sizeof counts the NUL, so "/xpanel" adds 8. For a run_hostname of "srv1", server is 4 + 1 +
    // 8 = 13, and the longest execpath accepted is 1010 characters.
    check_length("run_hostname", run_hostname, 1 + sizeof "/xpanel");
    // The 64 covers the fixed names below the root, such as the 29 characters of
    // "/var/spool/cron/crontabs/root"; the profile's length is added because it ends the
    // ".autoinstall" path.
    check_length("rootpath", rootpath, server + 64 + std::strlen(profile));
    check_length("swappath", swappath, server);
    check_length("execpath", execpath, server);
    check_length("kvmpath", kvmpath, server);
    check_length("profile_dir", profile_dir, 1 + std::strlen(profile));
    // The profile is a file name: a path in it would copy the profile, and
    // make the link, outside the client's ".autoinstall" directory.
    if (coc &&
        (std::strchr(profile, '/') || std::strcmp(profile, ".") == 0 || std::strcmp(profile, "..") == 0))
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, profile, "profile");

    std::string root = rootpath;
    // Builds the host:path form of a remote device: "/export/c1" on server "srv1" becomes
    // "srv1:/export/c1".
    auto S = [&](const std::string &path) { return std::string(run_hostname) + ":" + path; };
    std::string vfstab = root + "/etc/vfstab";

    // Has to come before the first entry is added, since it drops whatever is not a comment. It
    // also keeps a repeated run from stacking new entries on those of the last one.
    clear_vfstab(vfstab);

    if (coc) {
        mntadd(vfstab.c_str(), S(root).c_str(), "-", "/", "cachefs", "-", "-", CACHE_RW);
        // /var stays outside the root's cache, as a plain NFS mount. hard makes the client keep
        // retrying while the server is silent, and llock keeps file locks local to the client.
        add_entry(vfstab, S(root + "/var"), "-", "/var", "nfs", "-", "-", "hard,rw,llock");
    } else {
        add_entry(vfstab, S(root), "-", "/", "nfs", "-", "-", "rw");
    }
    // From here on a failure leaves a client that is only partly set up, and the helpers report it
    // so.
    set_clean(ADM_PARTIAL);

    // A diskless client swaps on a file of the server: this entry mounts the file at /dev/swap,
    // and the next one uses that name as the swap device. A cache-only client gets a tmpfs /tmp
    // instead.
    if (!coc) add_entry(vfstab, S(swappath), "-", "/dev/swap", "nfs", "-", "-", "-");
    if (coc)
        add_entry(vfstab, "swap", "-", "/tmp", "tmpfs", "-", "yes", "-", "/dev/swap");
    else
        add_entry(vfstab, "/dev/swap", "-", "-", "swap", "-", "-", "-");

    std::string usr = root + "/usr";
    // The client mounts its /usr on this directory, so it must exist inside the root.
    int made = mkdir_path(usr.c_str());
    if (made != 0 && made != -3) adm_cat_fail(cat, clean, MSG_MKDIR, id, usr.c_str());

    if (coc)
        add_entry(vfstab, S(execpath), "-", "/usr", "cachefs", "-", "-", CACHE_RO);
    else
        add_entry(vfstab, S(execpath), "-", "/usr", "nfs", "-", "-", "ro");

    // The window system gets an entry of its own when it is a separate
    // local file system of the server; a failure here does not end the run.
    std::string xpanel = std::string(execpath) + "/xpanel";
    struct stat xs, es;
    char type[32];
    // Different device numbers show that xpanel is a file system mounted below execpath. An NFS
    // mount of execpath would not carry it along, so the client would see only the bare mount
    // point there. If either stat fails, the entry is left out.
    if (::stat(xpanel.c_str(), &xs) == 0 && ::stat(execpath, &es) == 0 && xs.st_dev != es.st_dev &&
        fs_type_name(xpanel.c_str(), type, sizeof type) == 0 && std::strcmp(type, "ufs") == 0) {
        std::string dev = S(xpanel);
        int r = coc ? mntadd(vfstab.c_str(), dev.c_str(), "-", "/usr/xpanel", "cachefs", "-", "yes", CACHE_RO)
                    : mntadd(vfstab.c_str(), dev.c_str(), "-", "/usr/xpanel", "nfs", "-", "yes", "ro");
        // Records the error and goes on, unlike add_entry, which would end the method.
        if (r != 0) adm_err_setf(0, MSG_ENTRY, adm_cat_text(cat, MSG_ENTRY), id, dev.c_str(), vfstab.c_str());
    }

    if (*kvmpath) {
        if (coc)
            add_entry(vfstab, S(kvmpath), "-", "/usr/kvm", "cachefs", "-", "-", CACHE_RO);
        else
            add_entry(vfstab, S(kvmpath), "-", "/usr/kvm", "nfs", "-", "-", "ro");
    }

    std::string hosts = root + "/etc/inet/hosts";
    if (set_hosts(hosts.c_str(), ip_addr, hostname) != 0)
        adm_cat_fail(cat, clean, MSG_ENTRY, id, hostname, hosts.c_str());
    // The vfstab entries name the server by host name, which is why its addresses belong in the
    // client's own table.
    add_server_hosts(hosts);

    std::string reconfigure = root + "/reconfigure";
    // Only the file's presence matters: it asks the client for a reconfiguration boot. Without
    // O_TRUNC, an existing one is left as it is.
    int fd = ::open(reconfigure.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) adm_cat_fail(cat, clean, MSG_FILE, id, file_error(reconfigure).c_str());
    ::close(fd);

    std::string system = root + "/etc/system";
    struct stat st;
    // Without a table of device instances in its root, the client's kernel has to be told to start
    // without one and build it.
    if (::stat((root + "/etc/path_to_inst").c_str(), &st) != 0)
        append_line(system.c_str(), "set path_to_inst_bootstrap = 1\n");

    if (isa_is_x86(isa)) {
        setser((root + "/kernel/misc/sysinit").c_str());
        write_bootrc(root + "/etc/bootrc");
        // mknod fails when the name exists, so an old pipe has to be removed first.
        std::string pipe = root + "/etc/initpipe";
        ::unlink(pipe.c_str());
        ::mknod(pipe.c_str(), S_IFIFO | 0600, 0);
    }

    if (coc) {
        // Tells the client's kernel to mount its root as cachefs, matching the root entry in the
        // vfstab.
        append_line(system.c_str(), "rootfs:cachefs\n");
        // Runs at 01:00 each day and checks the caches against the server, which demandconst
        // mounts do not do by themselves.
        append_line((root + "/var/spool/cron/crontabs/root").c_str(),
                    "0 1 * * * /usr/sbin/cfsadmin -s all\n");
        run_on("/usr/bin/mkdir", root + "/.cache");
        run_on("/usr/bin/mkdir", root + "/.autoinstall");
        // The target comes first and the source second.
        copyfile((root + "/.autoinstall/" + profile).c_str(),
                 (std::string(profile_dir) + "/" + profile).c_str());
        // The link holds the bare file name, not the server's path, so it still resolves when the
        // client sees this directory under its own root.
        mklink(profile, (root + "/.autoinstall/profile").c_str());
        run_on("/usr/bin/touch", root + "/COSINSTALL");
    }

    modify_timezone(hostname, rootpath, timezone);
    // Reached only when no step has ended the run, so the partial status can be withdrawn.
    set_clean(ADM_CLEAN);
    std::exit(0);
}
