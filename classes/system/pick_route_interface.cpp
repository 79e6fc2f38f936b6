// pick_route_interface: the interface of this host on the IP subnet of a
// given address, with its address and the host name registered for it.
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adm_skel.h"
#include "adm_sysinfo.h"

static const char METHOD[] = "pick_route_interface";
enum { MSG_NO_ENTRY = 5, MSG_NO_ROWS = 43, MSG_NO_SUBNET = 60 };

static const adm_catalog *cat = &adm_system_catalog;
static const char *id;
static const char *target;
static char first_address[260];

// Runs METHOD_NAME of CLASS_NAME here with IN; ends the method when it
// fails or hands back no rows.
static adm_args *run(const char *method_name, const char *class_name, adm_args *in) {
    adm_args *out = nullptr;
    adm_err *err = nullptr;
    if (adm_perf_method(method_name, in, &out, &err, ADM_CLASS, class_name, ADM_HOST, nullptr, ADM_END) != 0)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_METHOD, id, method_name,
                     err && err->message ? err->message : "");
    adm_err_freeh(err);
    return out;
}

static void need_rows(adm_args *out) {
    if (!(adm_args_htype(out) & ADM_ROWS)) adm_cat_fail(cat, ADM_CLEAN, MSG_NO_ROWS, id, target);
}

static std::string value(adm_args *out, const char *name) {
    adm_arg *a;
    return adm_args_geta(out, name, ADM_STRING, &a) == ADM_SUCCESS && a->valuep ? a->valuep : "";
}

// True when NET_IF lies on the target's subnet; then its address and the
// host name of that address are set in ADDR and NAME.
static bool on_subnet(const char *net_if, std::string &addr, std::string &name) {
    adm_args *in = adm_args_newh();
    adm_args_puta(in, "net_if", ADM_STRING, std::strlen(net_if), net_if);
    adm_args *out = run("query_if_address", "system", in);
    need_rows(out);
    addr = value(out, "ip_addr");
    if (!first_address[0]) std::snprintf(first_address, sizeof first_address, "%s", addr.c_str());
    adm_args_freeh(out);
    out = run("query_if_netmask", "system", in);
    need_rows(out);
    std::string netmask = value(out, "netmask");
    adm_args_freeh(out);
    adm_args_freeh(in);

    in_addr_t a = inet_addr(addr.c_str()), t = inet_addr(target), m = inet_addr(netmask.c_str());
    if ((a & m) != (t & m)) return false;

    in = adm_args_newh();
    adm_args_puta(in, "nameservice", ADM_STRING, 3, "ufs");
    if (!addr.empty()) adm_args_puta(in, "ip_addr", ADM_STRING, addr.size(), addr.c_str());
    out = run("get_hosts_entry", "database", in);
    if (!(adm_args_htype(out) & ADM_ROWS) || value(out, "searchresult") == "notfound")
        adm_cat_fail(cat, ADM_CLEAN, MSG_NO_ENTRY, id, addr.c_str());
    name = value(out, "hostname");
    adm_args_freeh(out);
    adm_args_freeh(in);
    return true;
}

static void set(const char *name, const std::string &v) {
    adm_args_set(name, ADM_STRING, v.size(), v.c_str());
}

int main() {
    adm_init();
    id = adm_method_id(METHOD);
    adm_err_cleanup(0, ADM_CLEAN);
    char host[257];
    if (sysinfo(SI_HOSTNAME, host, sizeof host) <= 0) host[0] = '\0';
    adm_arg *arg;
    if (adm_args_geti("ip_addr", ADM_STRING, &arg) != ADM_SUCCESS || !arg->valuep)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_MISSING, id, "ip_addr");
    target = arg->valuep;
    if (!*target) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_INVALID, id, "\"\"", "ip_addr");
    const char *hostname =
        adm_args_geti("hostname", ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep ? arg->valuep : "";

    adm_args *in = adm_args_newh();
    adm_args *ifs = run("enum_interfaces", "system", in);
    need_rows(ifs);
    do {
        std::string net_if = value(ifs, "net_if");
        // The loopback interface faces no peer: "lo0", and "lo" as Linux
        // names it. Logical interfaces such as "lo0:1" are examined.
        if (net_if == "lo0" || net_if == "lo") continue;
        std::string addr, name;
        if (on_subnet(net_if.c_str(), addr, name)) {
            set("hostname", name);
            set("net_if", net_if);
            set("ip_addr", addr);
            adm_args_freeh(ifs);
            adm_args_freeh(in);
            std::exit(0);
        }
    } while (adm_args_nextr(ifs) != ADM_ERR_ENDOFROWS);
    adm_cat_fail(cat, ADM_CLEAN, MSG_NO_SUBNET, id, host, first_address, hostname, target);
}
