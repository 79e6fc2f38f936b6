// The install library: OS services installed on this server, OS services
// offered by install media, and adding services from media to the server.
//
// On the server an OS service of instruction set I, product P and version V
// is the service area /export/exec/I.P_V (its platforms are the directories
// under its platform/), with one root area /export/exec/kvm/I.M.P_V per
// implementation architecture M. The table /export/exec/os_services records
// the locales and metaclusters installed with each service.
//
// Install media hold the same tree under exec/ (exec/I.P_V, exec/kvm/I.M.P_V)
// and describe their services in the table file os_services at the media
// root. One service per line, six fields separated by blanks or tabs:
//
//   product version isa impl-archs locales metaclusters
//   Korvix  2.6     sparc  m1,m2  de,fr    core:Core,user:Enduser
//
// Lists are comma-separated, "-" stands for an empty list, and a metacluster
// is its name and a second word joined by ":". Blank lines and lines that
// begin with "#" are ignored. Products are letters, digits and "-";
// versions add "." and "_"; instruction sets and implementation
// architectures are lower-case letters, digits and "-".
#pragma once

#include "adm.h"

// Where services are installed, and the tables of services.
inline constexpr char INSTALL_EXEC_DIR[] = "/export/exec";
inline constexpr char INSTALL_TABLE[] = "os_services";

// Install error codes (the first field of an install_error). The method's
// error code is INSTALL_ERR_BASE plus the install code.
enum {
    INSTALL_ERR_BASE = 40,
    INSTALL_NO_TABLE = 1,           // the media (or server) table cannot be read
    INSTALL_BAD_TABLE = 2,          // a line of a table is not understood
    INSTALL_NO_SERVICE = 3,         // a requested service is not on its media
    INSTALL_INCOMPLETE = 4,         // a service record lacks one of its names
    INSTALL_NO_LOCALE = 5,          // a requested locale is not offered
    INSTALL_NO_METACLUSTER = 6,     // a requested metacluster is not offered
    INSTALL_NO_SPACE = 7,           // the server has not enough room
    INSTALL_INSTALLED = 8,          // the service is installed already
    INSTALL_COPY_FAILED = 9,        // copying from the media failed
    INSTALL_RECORD_FAILED = 10,     // the server table cannot be rewritten
    INSTALL_NO_ARCH = 11,           // an implementation architecture is not offered
    INSTALL_MEDIA_INCOMPLETE = 12,  // a directory the table promises is missing
    INSTALL_DUPLICATE = 13,         // one service requested twice
    INSTALL_READ_FAILED = 14,       // a directory of services cannot be read
};

// One error of a list; the text says what and where, without the method.
// PARTIAL is non-zero when the server was changed before the error.
struct install_error {
    int code;
    int partial;
    char *text;
    install_error *next;
};

// A new error record (TEXT copied; null gives the code's standard text).
install_error *install_error_new(int code, const char *text);
void free_install_errors(install_error *list);

// Records the method's error from LIST: the first error's code plus
// INSTALL_ERR_BASE, and every error's text in one message. Returns 0.
int set_swmgmt_errors(const char *method, install_error *list);

// --- Listing services -------------------------------------------------

// One service: one implementation architecture of an OS release.
struct os_service {
    os_service *next;
    char *os_prod;
    char *os_version;
    char *inst_set_arch;
    char *imp_arch;
};

// A locale or metacluster of a service, and the items of a modification
// request: the name, a second word (metaclusters; null otherwise), and the
// product, version and instruction set of the service it belongs to.
struct install_item {
    install_item *next;
    const char *name;
    const char *second;
    const char *os_prod;
    const char *os_version;
    const char *inst_set_arch;
};

struct service_list {
    int count;
    os_service *first;
    install_item *locales;
    install_item *metaclusters;
};

struct platform_entry {
    platform_entry *next;
    char *name;
};

// Platforms of one service; FIRST is null when it has none.
struct platform_list {
    platform_entry *first;
};

// Services installed on this server / offered by the media at MEDIA. Null
// on failure, with *ERR set.
service_list *list_installed_services(install_error **err);
service_list *list_available_services(const char *media, install_error **err);
platform_list *list_installed_svc_platforms(const os_service *svc, install_error **err);
platform_list *list_avail_svc_platforms(const char *media, const os_service *svc, install_error **err);
void free_platform_list(platform_list *list);
void free_service_list(service_list *list);

// --- Adding services --------------------------------------------------

// What the caller knows of one requested service. The parser fills the
// names and the architectures; NEXT chains the services of one mount.
struct os_service_record {
    os_service_record *next;
    char *os_prod;
    char *os_version;
    char *inst_set_arch;
    char **imp_archs;  // null-terminated; empty: all the media offers
    char *name;        // the service argument as given
};

// The format revision of service arguments that parse_os_service_par reads.
enum { OS_SERVICE_PAR_REVISION = 4 };

// Reads a service argument "I.P_V" or "I.P_V:M[,M...]" (the service area's
// name, then the implementation architectures wanted) into REC. 0: done;
// -1: not understood (REC left cleared).
int parse_os_service_par(const adm_arg *arg, os_service_record *rec, int revision);
void free_os_service_record(os_service_record *rec);

// One mount point of install media and the services that come from it.
struct media_mount {
    media_mount *next;
    int action;  // 1 add, 0 validate only
    char *mount_point;
    os_service_record *services;
    void *reserved;
    install_item *locales;
    install_item *metaclusters;
};

struct modification_request {
    int version;  // 1
    media_mount *mounts;
};

// 0 when every service, architecture, locale and metacluster is on its
// media, none is installed yet and the server has room; otherwise non-zero
// with *ERR set. Locales and metaclusters of services the request does not
// hold are not checked.
int validate_service_modification(modification_request *req, install_error **err);

// Validates, then copies each service from its media to /export/exec and
// records it in the server table. 0: added; otherwise non-zero with *ERR set
// (each error says whether services were added before it).
int execute_service_modification(modification_request *req, install_error **err);

// --- Commands ---------------------------------------------------------

// The program at NAMED when it is executable there, else the one of the
// same base name in /usr/bin or /bin.
const char *system_program(const char *named);

// Runs ARGV (ARGV[0] the program's path) as a child without a shell and
// waits. 0: it ran and exited 0. Otherwise the method's error is recorded
// (code 11: it could not start; 12: it failed) and the result is non-zero.
int do_systemcmd(const char *const argv[], const char *method);

// Runs ARGV the same way, without recording anything. QUIET sends its output
// and error output to /dev/null. The exit status, 128 plus the signal when
// it was killed, or -1 when it could not start (errno set).
int run_program(const char *const argv[], bool quiet);
