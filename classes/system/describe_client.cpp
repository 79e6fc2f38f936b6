// describe_client: what the name service knows of a client host (address,
// comment, Ethernet address, time zone, boot parameters) in one row, with
// the kind of client its boot parameters make it.
#include <cstdlib>
#include <cstring>
#include <regex.h>
#include <string>

#include "adm_skel.h"
#include "adm_sysinfo.h"
#include "hostcfg_nameservice.h"

static const char METHOD[] = "describe_client";
enum { MSG_NO_ENTRY = 5, MSG_LOOKUP = 21, MSG_CANNOT_RUN = 56, MSG_BAD_BOOTPARAMS = 47 };

// Type codes found in boot parameters and the client type each one gives. The null entry ends the
// search in main.
static const struct {
    const char *code, *type;
} CLIENT_TYPES[] = {
    {"st", "DISKFULL"}, {"di", "DISKLESS"}, {"da", "DATALESS"}, {"co", "COC"}, {nullptr, nullptr}};

static const adm_catalog *cat = &adm_system_catalog;

static const char *db_host;       // where the lookups run (null: here)
static const char *db_host_name;  // the name messages give it

// Runs lookup METHOD_NAME of class database with IN. The output handle,
// or null after recording why the lookup failed.
static adm_args *lookup(const char *method_name, adm_args *in) {
    adm_args *out = nullptr;
    adm_err *err = nullptr;
    // On success the caller owns the output handle and must free it with adm_args_freeh.
    if (adm_perf_method(method_name, in, &out, &err, ADM_CLASS, "database", ADM_HOST, db_host, ADM_END) == 0)
        return out;
    const char *text = err && err->message ? err->message : "";
    // A lookup the framework could not run says where it was to run.
    if (err && err->type == ADM_ERR_FRAMEWORK)
        adm_cat_note(cat, 0, MSG_CANNOT_RUN, METHOD, method_name, db_host_name, text);
    else
        adm_cat_note(cat, 0, MSG_LOOKUP, METHOD, text);
    // The text in the notes points into this error, so it is freed only after they are recorded.
    adm_err_freeh(err);
    if (out) adm_args_freeh(out);
    return nullptr;
}

// A copy of output NAME of OUT; false when it is not there.
static bool output(adm_args *out, const char *name, std::string &value) {
    adm_arg *a;
    // VALUE keeps its old content on failure, so a string that starts empty stays empty in the
    // final row.
    if (adm_args_geta(out, name, ADM_STRING, &a) != ADM_SUCCESS || !a->valuep) return false;
    value = a->valuep;
    return true;
}

static void put(adm_args *h, const char *name, const char *value) {
    // Null and empty values are not put into the handle, so a lookup sees them as absent.
    if (value && *value) adm_args_puta(h, name, ADM_STRING, std::strlen(value), value);
}

// Unlike put, this sets empty values too, so the row keeps its columns when a lookup fails.
static void set(const char *name, const std::string &value) {
    adm_args_set(name, ADM_STRING, value.size(), value.c_str());
}

int main() {
    adm_init();
    char host[257];
    if (sysinfo(SI_HOSTNAME, host, sizeof host) <= 0) host[0] = '\0';
    adm_err_cleanup(0, ADM_CLEAN);
    char *nameservice, *unused, *domain, *db_hostname;
    get_db_strings(METHOD, &nameservice, &unused, &domain, &db_hostname);
    adm_arg *arg;
    if (adm_args_geti("hostname", ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, METHOD, "hostname");
    const char *requested = arg->valuep;
    if (!*requested) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, METHOD, "\"\"", "hostname");

    // The lookups go to another host only when db_hostname is given and differs from this host's
    // name. The comparison is exact, so a longer form of the same name counts as remote.
    bool remote = *db_hostname && std::strcmp(db_hostname, host) != 0;
    db_host = remote ? db_hostname : nullptr;
    db_host_name = remote ? db_hostname : host;

    // One input handle serves all four lookups; it is freed after the last.
    adm_args *in = adm_args_newh();
    put(in, "hostname", requested);
    put(in, "nameservice", nameservice);
    put(in, "domain", domain);
    put(in, "db_hostname", db_hostname);

    std::string hostname, ip_addr, comment, ether_addr, timezone;
    if (adm_args *out = lookup("get_hosts_entry", in)) {
        // A host entry without an address ends the method. A lookup that fails altogether leaves
        // only a note, and the work goes on with the requested name.
        if (!output(out, "ip_addr", ip_addr)) adm_cat_fail(cat, ADM_CLEAN, MSG_NO_ENTRY, METHOD, requested);
        std::string c;
        if (output(out, "comment", c) && !c.empty()) comment = c;
        if (!output(out, "hostname", hostname)) adm_cat_note(cat, 0, MSG_NO_ENTRY, METHOD, requested);
        // The lookups that follow find the client by its official name.
        else
            put(in, "hostname", hostname.c_str());
        adm_args_freeh(out);
    }
    if (adm_args *out = lookup("get_ethers_entry", in)) {
        if (!output(out, "ether_addr", ether_addr)) adm_cat_note(cat, 0, MSG_NO_ENTRY, METHOD, requested);
        adm_args_freeh(out);
    }
    if (adm_args *out = lookup("get_timezone_entry", in)) {
        output(out, "timezone", timezone);
        adm_args_freeh(out);
    }
    std::string root_server, root_path, swap_path, dump_path, type_code, swap_size;
    if (adm_args *out = lookup("get_bootparams_entry", in)) {
        std::string fs;
        if (output(out, "filesystems", fs) && !fs.empty()) {
            char *copy = ::strdup(fs.c_str());
            char *rs, *rp, *sp, *dp, *tc, *ss;
            // The null arguments are fields this method does not ask for. If parsing fails, the
            // six strings stay empty, and the client is then reported as DISKFULL.
            if (parse_bootparams_entry(copy, nullptr, &rs, nullptr, &rp, &sp, &dp, nullptr, nullptr, &tc, &ss,
                                       nullptr, nullptr, nullptr) != 0) {
                adm_cat_note(cat, 0, MSG_BAD_BOOTPARAMS, METHOD, requested);
            } else {
                root_server = rs, root_path = rp, swap_path = sp, dump_path = dp, type_code = tc,
                swap_size = ss;
            }
        }
        adm_args_freeh(out);
    }
    adm_args_freeh(in);

    // A root below an install server's boot images marks an install client.
    std::string install_hostname, run_hostname, rootpath, swappath, dumppath;
    regex_t re;
    // The dots match any character, so the path needs at least two characters before
    // "/export/exec/kvm/" and two after it: "/a/export/exec/kvm/xy" matches, "/export/exec/kvm/xy"
    // does not.
    if (regcomp(&re, "../export/exec/kvm/..", REG_NOSUB) == 0) {
        if (!root_path.empty() && regexec(&re, root_path.c_str(), 0, nullptr, 0) == 0)
            install_hostname = root_server;
        regfree(&re);
    }
    std::string clienttype = "DISKFULL";
    // An install client, or one whose root path is empty or "Unknown", keeps DISKFULL and leaves
    // the run host and the three paths empty. Any other root path makes the client DISKLESS and
    // fills them.
    if (install_hostname.empty() && !root_path.empty() && root_path != "Unknown") {
        clienttype = "DISKLESS";
        run_hostname = root_server, rootpath = root_path, swappath = swap_path, dumppath = dump_path;
    }
    // A known type code overrides the type worked out above but leaves the paths alone: with a
    // root path and code "da" the row says DATALESS and still shows the root. An unknown code
    // changes nothing.
    for (int i = 0; !type_code.empty() && CLIENT_TYPES[i].code; ++i)
        if (type_code == CLIENT_TYPES[i].code) clienttype = CLIENT_TYPES[i].type;

    // Stands in for the columns that none of the lookups supply.
    const std::string none;
    set("hostname", hostname);
    set("ip_addr", ip_addr);
    set("comment", comment);
    set("ether_addr", ether_addr);
    set("timezone", timezone);
    set("instruction_set", none);
    set("implementation_arch", none);
    set("os_name", none);
    set("os_version", none);
    set("run_hostname", run_hostname);
    set("run_hierarchy", none);
    set("install_hostname", install_hostname);
    set("install_hierarchy", none);
    set("clienttype", clienttype);
    set("rootpath", rootpath);
    set("swappath", swappath);
    set("swapsize", swap_size);
    set("dumppath", dumppath);
    set("dumpsize", none);
    std::exit(0);
}
