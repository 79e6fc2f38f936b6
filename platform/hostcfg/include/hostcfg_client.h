// The host-configuration operations that prepare and remove the root areas
// of network clients on their server: argument fetch, the host's
// architecture, client file system and host tables, boot markers, device
// nodes and the boot-file areas. Results follow the library's habit: 0 for
// success, a negative number or an error number for failure.
#pragma once

#include <cstddef>
#include <string>

// ---- Arguments ----------------------------------------------------------

// Sets *VALUEP to the value of argument NAME, or to DEF when the argument is
// absent or has no value. 1: REQUIRED is set and the value is empty (the
// argument is missing or empty); 0 otherwise. Nothing is reported: the
// caller knows which error it owes (METHOD_ID is the caller's, for its
// messages).
int _get_input_arg(const char *name, const char **valuep, const char *method_id, const char *def,
                   int required);

// ---- Architecture -------------------------------------------------------

// Setting (environment variable) that names the instruction set of the
// clients this server prepares, when they differ from the server's own
// machine: "i386" or "sparc".
inline constexpr char INSTRUCTION_SET_SETTING[] = "ADM_INSTRUCTION_SET";

// Error numbers of get_arch_strings.
enum {
    ARCH_ERR_UNAME = 1,    // the machine could not be read
    ARCH_ERR_MACHINE = 2,  // the machine has no known instruction set
    ARCH_ERR_SETTING = 3,  // the setting names no known instruction set
};

// The four architecture strings of this host: the instruction set ("i386"
// on x86 machines, "sparc" on SPARC machines, or what the setting names),
// the kernel architecture ("i86pc" or "sparc"), the machine hardware name
// and the operating system release. 0: all set (static texts); otherwise an
// ARCH_ERR_ number for arch_xlate.
int get_arch_strings(const char **isa, const char **karch, const char **machine, const char **release);

// The text that describes error number ERR of get_arch_strings.
const char *arch_xlate(int err);

// True when instruction set ISA is that of an x86 machine.
bool isa_is_x86(const char *isa);

// ---- File system tables and host table ----------------------------------

// Puts an entry of seven fields, in vfstab column order and separated by
// single blanks, into VFSTAB: it
// replaces the entry for the same mount point (for a swap entry with mount
// point "-", the same device) or is appended; every other line stays. The
// file is replaced whole. 0: the entry is in the file; -1 (errno set): it is
// not, and the file is as it was. A field that is empty or holds a blank, a
// tab or a newline is refused (EINVAL): it would break the columns.
int mntadd(const char *vfstab, const char *special, const char *fsckdev, const char *mountp,
           const char *fstype, const char *fsckpass, const char *automnt, const char *options);

// The same for an older-release fstab: device, directory, type, options,
// dump frequency, check pass; entries are matched by directory.
int mntadd4x(const char *fstab, const char *fsname, const char *dir, const char *type, const char *opts,
             const char *freq, const char *passno);

// Makes HOSTS map ADDR to NAME: the first line for ADDR becomes "ADDR\tNAME"
// (later lines for ADDR are dropped), or the line is appended; every other
// line and comment stays. An empty ADDR names no entry and leaves the file
// as it is. 0: done; -1 (errno set): the file is as it was. ADDR must be an
// IPv4 or IPv6 address and NAME one word without "#" (EINVAL otherwise).
int set_hosts(const char *hosts, const char *addr, const char *name);

// ---- Files, directories, links and devices ------------------------------

// Creates directory PATH (mode 0755) with any missing parents. 0: created;
// -3: it exists already; -1 (errno set): failure.
int mkdir_path(const char *path);

// Gives the client whose sysinit module is PATH a host identifier of its
// own: a new random 32-bit number, written to PATH as the 4 bytes (in the
// machine's order) that a host id file holds. Missing parent directories
// are made. 0: written; -1 (errno set).
int setser(const char *path);

// Copies regular file SRC to DST (replaced whole, with SRC's mode).
// 0: copied; -1 (errno set).
int copyfile(const char *dst, const char *src);

// Makes PATH a symbolic link holding CONTENTS; an existing symbolic link at
// PATH is replaced, anything else there is kept (EEXIST). 0: done; -1.
int mklink(const char *contents, const char *path);

// Sets the time zone of the client HOSTNAME whose root is ROOTPATH:
// <root>/etc/timezone holds the zone name and <root>/etc/localtime links to
// /usr/share/zoneinfo/<zone> (the client's /usr). An empty zone changes
// nothing. A zone name that is absolute, has "." or ".." parts or holds
// blanks is refused (EINVAL). 0: done; -1 (errno set).
int modify_timezone(const char *hostname, const char *rootpath, const char *timezone);

// Makes the device nodes of the blank-separated GROUPS in directory DEVDIR
// (made when missing). Groups: "std" (console, tty, null, zero, mem, kmem,
// random, urandom), "ptyN" for N 0 to 2 (the 16 pseudo-terminal pairs
// pty<L>0..f and tty<L>0..f, L being p, q or r), "winN" for N 0 to 2 (the 16
// window devices win<16N>..win<16N+15>). A node that exists with the right
// kind and numbers is kept; a wrong one is replaced. 0: every node exists;
// -1 (errno set; EINVAL for an unknown group, before anything is made).
int makedevs(const char *devdir, const char *groups);

// ---- Boot-file areas ----------------------------------------------------

// The remote-program-load and TFTP boot directories.
inline constexpr char RPLBOOT_DIR[] = "/rplboot";
inline constexpr char TFTPBOOT_DIR[] = "/tftpboot";

// The client's boot file name: its IPv4 address ADDR as eight upper-case
// hexadecimal digits ("10.1.2.3" gives "0A010203"); empty when ADDR is not
// a dotted IPv4 address.
std::string hex_address(const char *addr);

// Prepares the network boot of the client at ADDR into the installer of the
// install image INSTALL_HIERARCHY: in the remote-program-load directory, or
// in the TFTP directory, the client's boot file becomes a symbolic link to
// the image's boot program, <hierarchy>/boot/<karch>/rplboot or
// <hierarchy>/boot/<karch>/netboot. The image is read at its path on this
// server (where it lies on INSTALL_HOST it is mounted there). 0: done;
// otherwise the error and cleanliness are recorded under METHOD_ID and the
// result is -1. MACHINE and RELEASE are not needed for these areas.
int setup_rplboot_dir(const char *method_id, const char *addr, const char *karch,
                      const char *install_hierarchy, const char *isa, const char *machine,
                      const char *release);
int setup_tftpboot_dir(const char *method_id, const char *install_host, const char *addr, const char *karch,
                       const char *install_hierarchy, const char *isa, const char *machine,
                       const char *release);

// Removes the client's boot files (its hexadecimal name, and that name with
// any suffix) from the area; directories are left. 0: none is left; -1.
int cleanup_rplboot_dir(const char *method_id, const char *addr);
int cleanup_tftpboot_dir(const char *method_id, const char *addr);

// ---- Helpers of the client methods --------------------------------------

// Appends TEXT to the file at PATH (created, mode 0644, when absent): written,
// flushed to disk and closed. 0: done; -1 (errno set).
int append_line(const char *path, const char *text);

// A client path as the removal methods accept it: empty, "-" or "LOCAL"
// (nothing on this server), or an absolute path of at least two components,
// none of them "." or "..".
bool client_path_ok(const char *path);

// True for the empty text, "-" and "LOCAL": no file of this server.
bool client_path_none(const char *path);

// True when PATH lies inside an install server's boot images (basic regular
// expression "../export/exec/kvm/..").
bool in_install_image(const char *path);

// The type name of the file system holding PATH into BUF: "ufs" for a local
// file system of this server, "nfs", "cachefs", "proc" and the like for the
// others. 0: done; -1 (errno set).
int fs_type_name(const char *path, char *buf, size_t size);
