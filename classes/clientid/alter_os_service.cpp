// alter_os_service: adds OS services from install media to this server, or
// checks that the addition would work. Remote media are mounted read-only
// under a private work directory for the run and unmounted afterwards.
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "adm_install.h"
#include "adm_sysinfo.h"

// Reads the action, the service count and then the services in order, and groups the services by
// the mount point of their media. Each remote medium gets a directory under the work directory and
// is mounted as soon as the first service needs it. The finished chain of mounts goes to the
// modification or validation call in one request. The mount chain, the item lists and the record
// of directories made are shared state, so that a failure at any later step can undo the mounts
// through clean_up_mounts before the process ends.
static const char WORK_DIR[] = "/mnt/os_service_mod/";

static const char *method = "alter_os_service";
static pid_t self;
// Until this is set clean_up_mounts does nothing, so early argument errors can use the same
// failure path.
static bool work_dir_exists = false;
static media_mount *mounts = nullptr;
// Local media are in the mount chain but not in here, which keeps the cleanup from unmounting
// them.
static std::vector<const media_mount *> made;  // mounts whose mount point this run made

// The one locale list and the one metacluster list of the request, until a
// mount takes them over.
struct ItemList {
    install_item *head = nullptr;
    // Points at the link to fill next, at first this object's own head, so an ItemList must not be
    // copied.
    install_item **tail = &head;
    // Once set, a mount owns the items and frees them. Items read later are still appended through
    // tail and so join that mount's list.
    bool handed = false;
};
static ItemList locales, metaclusters;

static void record(int code, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void record(int code, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    adm_err_vsetf(code, format, ap);
    va_end(ap);
}

// The name is not freed, because it points into the argument value; the other three strings are
// copies made by fetch_items.
static void free_items(install_item *i) {
    while (i) {
        install_item *next = i->next;
        for (const char *s : {i->os_prod, i->os_version, i->inst_set_arch}) std::free(const_cast<char *>(s));
        std::free(i);
        i = next;
    }
}

// Unmounts and removes the mount points this run made, releases the
// mounts, and removes the work directory unless another run still uses it.
static void clean_up_mounts() {
    if (!work_dir_exists) return;
    for (media_mount *m = mounts; m;) {
        media_mount *next = m->next;
        bool ours = false;
        for (const media_mount *o : made) ours |= o == m;
        struct stat st;
        // The directory is missing if its mkdir failed. The result of umount is ignored, since the
        // mount itself may have failed; a medium still mounted shows up as a failing rmdir.
        if (ours && ::stat(m->mount_point, &st) == 0) {
            std::string umount = system_program("/usr/sbin/umount");
            const char *argv[] = {umount.c_str(), m->mount_point, nullptr};
            run_program(argv, true);
            if (::rmdir(m->mount_point) != 0)
                record(32, gettext("Method %s: unable to remove directory %s: %s"), method, m->mount_point,
                       std::strerror(errno));
        }
        std::free(m->mount_point);
        free_items(m->locales);
        free_items(m->metaclusters);
        std::free(m);
        m = next;
    }
    mounts = nullptr;
    for (ItemList *l : {&locales, &metaclusters})
        if (!l->handed) free_items(l->head);
    ::rmdir(WORK_DIR);
}

// Adds no error text of its own, so the cause should be recorded before the call.
[[noreturn]] static void end_failed(int cleanliness) {
    clean_up_mounts();
    adm_err_cleanup(0, cleanliness);
    std::exit(1);
}

[[noreturn]] static void fail(int code, const char *format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] static void fail(int code, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    adm_err_vsetf(code, format, ap);
    va_end(ap);
    end_failed(ADM_CLEAN);
}

[[noreturn]] static void missing(const char *name) {
    fail(6, gettext("Method %s: Missing parameter -%s-"), method, name);
}

[[noreturn]] static void nomem() { fail(8, gettext("Method %s: unable to allocate memory"), method); }

[[noreturn]] static void bad_value(const char *name, const char *value) {
    fail(7, gettext("In method %s, %s is not a valid value for parameter -%s-"), method, value, name);
}

// A locale or metacluster argument: these follow the in-order arguments.
static bool by_name(const char *name) {
    // Matches the prefix followed by exactly six digits: "locales002003" does, "locales23" does
    // not.
    for (const char *prefix : {"locales", "metaclusters"}) {
        size_t n = std::strlen(prefix);
        if (std::strncmp(name, prefix, n) != 0 || std::strlen(name + n) != 6) continue;
        bool digits = true;
        for (const char *p = name + n; *p; ++p) digits &= std::isdigit(static_cast<unsigned char>(*p)) != 0;
        if (digits) return true;
    }
    return false;
}

// The value of the next argument in order; NAME, when given, must match.
static const char *next_value(const char *name, const char *what) {
    adm_arg *arg;
    // A by-name argument in this place means the in-order ones have run out, so it counts as
    // missing. name is what must match, what is the parameter named in the message.
    if (adm_args_nexti(ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep || by_name(arg->name) ||
        (name && std::strcmp(arg->name, name) != 0))
        missing(what);
    return arg->valuep;
}

// Appends service K's locales (or metaclusters) "PREFIXkkkjjj", j = 1, 2,
// ..., up to the first absent one, as items of REC's service.
static void fetch_items(ItemList &list, const char *prefix, int k, const os_service_record *rec) {
    // A fourth digit would also make names ambiguous. The third locale of service 2 is
    // "locales002003".
    if (k > 999) return;  // the three-digit numbering ends there
    for (int j = 1; j <= 999; ++j) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%03d%03d", prefix, k, j);
        adm_arg *arg;
        int r = adm_args_geti(name, ADM_STRING, &arg);
        // Only an absent name ends the list quietly; an argument that is there without a value
        // ends the run.
        if (r == ADM_ERR_NOVALUE) return;
        if (r != ADM_SUCCESS || !arg->valuep) missing(name);
        auto *item = static_cast<install_item *>(std::calloc(1, sizeof(install_item)));
        if (!item) nomem();
        item->name = arg->valuep;
        item->os_prod = strdup(rec->os_prod);
        item->os_version = strdup(rec->os_version);
        item->inst_set_arch = strdup(rec->inst_set_arch);
        *list.tail = item;
        list.tail = &item->next;
        // The item is already linked, so the cleanup behind nomem frees it along with the copies
        // that succeeded.
        if (!item->os_prod || !item->os_version || !item->inst_set_arch) nomem();
    }
}

// Gives the list away once, to the first mount that asks while it has items. An empty list stays
// available for a later mount.
static void hand_over(ItemList &list, install_item *&to) {
    if (list.head && !list.handed) {
        to = list.head;
        list.handed = true;
    }
}

// A media server name goes into a path and a command line: only host names.
static bool host_name(const char *s) {
    // A leading "-" could be read as an option. With "/" not allowed either, the name stays within
    // one path component.
    if (!*s || *s == '-' || *s == '.') return false;
    for (const char *p = s; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-' && *p != '.') return false;
    return std::strstr(s, "..") == nullptr && std::strlen(s) <= 255;
}

int main() {
    adm_init();
    char host[257];
    // With an empty host name, any server given in the request is treated as remote.
    if (sysinfo(SI_HOSTNAME, host, sizeof host) <= 0) host[0] = '\0';
    self = ::getpid();

    const char *action = next_value("os_serv_validation_action", "os_serv_validation_action");
    bool add = std::strcmp(action, "ADD") == 0;
    if (!add && std::strcmp(action, "VALIDATE") != 0) missing("os_serv_validation_action");
    // Later messages name the method by the action, so this comes before the remaining arguments
    // are checked.
    if (!add) method = "validate_os_service";

    const char *count = next_value("os_serv_arg_cnt", "os_serv_arg_cnt");
    char *end;
    errno = 0;
    long n = std::strtol(count, &end, 10);
    // The whole text must be a number. Zero or less passes here, but then no service is read and
    // the check after the loop reports it.
    if (!*count || *end || errno) missing("os_serv_arg_cnt");

    // An existing directory is accepted, because several runs may share it.
    if (::mkdir(WORK_DIR, 0700) != 0 && errno != EEXIST)
        fail(31, gettext("Method %s: unable to create directory %s: %s"), method, WORK_DIR,
             std::strerror(errno));
    work_dir_exists = true;

    std::vector<os_service_record *> records;
    os_service_record *rec = nullptr;
    media_mount **mount_tail = &mounts;
    for (long k = 1; k <= n; ++k) {
        adm_arg *svc;
        // Fewer services than announced: the in-order arguments end, at the
        // end of all arguments or where the by-name ones begin.
        int r = adm_args_nexti(ADM_STRING, &svc);
        if (r == ADM_ERR_ENDOFARGS || (r == ADM_SUCCESS && by_name(svc->name))) break;
        if (r != ADM_SUCCESS || !svc->valuep) missing("os_serv_name_info");
        // rec is still set when the previous service was skipped for its empty path; its slot is
        // then filled again instead of allocating another.
        if (!rec) {
            rec = static_cast<os_service_record *>(std::calloc(1, sizeof(os_service_record)));
            if (!rec) nomem();
            records.push_back(rec);
        }
        if (parse_os_service_par(svc, rec, OS_SERVICE_PAR_REVISION) != 0)
            fail(27, gettext("Method %s: failed parsing service name -%s-"), method, svc->valuep);
        // The items copy the strings they need from rec, so they outlive it when the service is
        // skipped below.
        fetch_items(locales, "locales", static_cast<int>(k), rec);
        fetch_items(metaclusters, "metaclusters", static_cast<int>(k), rec);
        const char *path = next_value(nullptr, "os_serv_mediapath");
        const char *server = next_value(nullptr, "os_serv_mediaserver");
        if (!*path) {
            free_os_service_record(rec);  // the slot serves the next service
            continue;
        }

        bool local = !*server || std::strcmp(server, host) == 0;
        std::string point = path;
        if (!local) {
            if (!host_name(server)) bad_value("os_serv_mediaserver", server);
            if (path[0] != '/') bad_value("os_serv_mediapath", path);
            std::string dotted = path;
            for (char &c : dotted)
                if (c == '/') c = '.';
            // The process id keeps runs apart: server "srv1", path "/export/os" and process 412
            // give "/mnt/os_service_mod/srv1_.export.os_412".
            point = std::string(WORK_DIR) + server + "_" + dotted + "_" + std::to_string(self);
        }

        // Services on the same medium share one mount: a match appends the record to that mount's
        // chain, in request order, and nothing is mounted twice.
        media_mount *m = mounts;
        while (m && point != m->mount_point) m = m->next;
        if (m) {
            os_service_record **tail = &m->services;
            while (*tail) tail = &(*tail)->next;
            *tail = rec;
        } else {
            m = static_cast<media_mount *>(std::calloc(1, sizeof(media_mount)));
            if (!m) nomem();
            m->mount_point = strdup(point.c_str());
            if (!m->mount_point) {
                // Not yet in the chain, so the cleanup would not find it.
                std::free(m);
                nomem();
            }
            m->action = add ? 1 : 0;
            m->services = rec;
            *mount_tail = m;
            mount_tail = &m->next;
            if (!local) {
                // Noted before mkdir and mount, so that a failure in either still gets the
                // directory unmounted and removed.
                made.push_back(m);
                if (::mkdir(m->mount_point, 0700) != 0 && errno != EEXIST)
                    fail(31, gettext("Method %s: unable to create directory %s: %s"), method, m->mount_point,
                         std::strerror(errno));
                std::string mount = system_program("/usr/sbin/mount");
                std::string resource = std::string(server) + ":" + path;
                const char *argv[] = {mount.c_str(),    "-t",           "nfs",  "-o", "ro",
                                      resource.c_str(), m->mount_point, nullptr};
                if (do_systemcmd(argv, method) != 0) end_failed(ADM_CLEAN);
            }
        }
        // Locales read so far go with the mount this service uses, if no
        // mount holds them yet.
        hand_over(locales, m->locales);
        hand_over(metaclusters, m->metaclusters);
        // The record now hangs in a mount's service chain, so the next service needs a new one.
        rec = nullptr;
    }
    // Reached with no mounts when the count was not positive, no service followed, or every
    // service had an empty path.
    if (!mounts) missing("os_serv_name_info");

    modification_request req{1, mounts};
    install_error *err = nullptr;
    int result = add ? execute_service_modification(&req, &err) : validate_service_modification(&req, &err);

    // The mounts still point at these records, but clean_up_mounts does not follow those pointers,
    // so the records can go first.
    for (os_service_record *r : records) {
        free_os_service_record(r);
        std::free(r);
    }
    clean_up_mounts();
    if (result == 0) std::exit(0);
    set_swmgmt_errors(method, err);
    bool partial = false;
    // One error marked partial is enough to report the whole run as partly done.
    for (const install_error *e = err; e; e = e->next) partial |= e->partial != 0;
    free_install_errors(err);
    adm_err_cleanup(0, partial ? ADM_PARTIAL : ADM_CLEAN);
    std::exit(1);
}
