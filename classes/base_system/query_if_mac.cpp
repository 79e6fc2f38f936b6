// query_if_mac: the hardware address of a network interface, asked of its
// data-link driver.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/ether.h>
#include <netinet/in.h>
#include <string>
#include <unistd.h>

#include "adm_dlpi.h"
#include "adm_skel.h"

static const char METHOD[] = "query_if_mac";
enum { MSG_BAD_PHYS = 14, MSG_NOT_PROVIDER = 16, MSG_NO_ATTACH = 17, MSG_NO_BIND = 18, MSG_NO_REPLY = 19 };
static const adm_catalog *cat = &adm_base_system_catalog;

static volatile sig_atomic_t timed_out = 0;
static void on_alarm(int) { timed_out = 1; }

static int dev = -1;
static const char *net_if;
static char ctlbuf[2048];

// Every failure after the open closes the device before the method ends:
// a call that failed, or a reply that is not accepted (message N).
[[noreturn]] static void fail_call(const char *call, int err) {
    dlpi_close(dev);
    adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, call, std::strerror(err));
}

[[noreturn]] static void fail_reply(int n) {
    dlpi_close(dev);
    adm_cat_fail(cat, ADM_CLEAN, n, METHOD, net_if);
}

// Sends LEN bytes of REQ, then waits at most 10 seconds for the reply in
// ctlbuf and returns its length. A reply that does not come in time ends the
// method with message 19 naming STAGE, the device left open.
static int exchange(const void *req, int len, const char *stage) {
    struct strbuf ctl = {0, len, static_cast<char *>(const_cast<void *>(req))};
    if (putmsg(dev, &ctl, nullptr, 0) < 0) fail_call("putmsg", errno);
    struct sigaction sa = {};
    sa.sa_handler = on_alarm;  // no SA_RESTART: the wait must end
    sigaction(SIGALRM, &sa, nullptr);
    alarm(10);
    struct strbuf reply = {sizeof ctlbuf, 0, ctlbuf};
    int flags = 0;
    int r = getmsg(dev, &reply, nullptr, &flags);
    int e = errno;
    alarm(0);
    signal(SIGALRM, SIG_DFL);
    if (r < 0 && timed_out) adm_cat_fail(cat, ADM_CLEAN, MSG_NO_REPLY, METHOD, stage, net_if);
    if (r < 0) fail_call("getmsg", e);
    return reply.len;
}

static t_uscalar_t u32_at(int off) {
    t_uscalar_t v;
    std::memcpy(&v, ctlbuf + off, sizeof v);
    return v;
}

int main() {
    adm_init();
    net_if = adm_required_arg(cat, METHOD, "net_if");

    // The device is named by the leading letters, the PPA by the digits
    // after them.
    size_t letters = 0;
    while ((net_if[letters] >= 'a' && net_if[letters] <= 'z') ||
           (net_if[letters] >= 'A' && net_if[letters] <= 'Z'))
        ++letters;
    unsigned long ppa = 0;
    for (const char *d = net_if + letters; *d >= '0' && *d <= '9'; ++d) {
        ppa = ppa * 10 + static_cast<unsigned>(*d - '0');
        // No unit of that number can be attached.
        if (ppa > UINT_MAX) adm_cat_fail(cat, ADM_CLEAN, MSG_NO_ATTACH, METHOD, net_if);
    }
    char path[1024];
    if (letters + sizeof "/dev/" > sizeof path)
        adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "open", std::strerror(ENAMETOOLONG));
    std::snprintf(path, sizeof path, "/dev/%.*s", static_cast<int>(letters), net_if);

    dev = dlpi_open(path, O_RDWR);
    if (dev < 0) adm_cat_fail(cat, ADM_CLEAN, ADM_MSG_FAILED, METHOD, "open", std::strerror(errno));

    dl_info_req_t info = {DL_INFO_REQ};
    int len = exchange(&info, sizeof info, "INFO");
    if (len < 4 || u32_at(0) != DL_INFO_ACK || len < static_cast<int>(sizeof(dl_info_ack_t)) ||
        u32_at(offsetof(dl_info_ack_t, dl_version)) != DL_VERSION_2 ||
        static_cast<t_scalar_t>(u32_at(offsetof(dl_info_ack_t, dl_sap_length))) != -2 ||
        !(u32_at(offsetof(dl_info_ack_t, dl_service_mode)) & DL_CLDLS))
        fail_reply(MSG_NOT_PROVIDER);

    dl_attach_req_t attach = {DL_ATTACH_REQ, static_cast<t_uscalar_t>(ppa)};
    len = exchange(&attach, sizeof attach, "ATTACH");
    if (len < 4 || u32_at(0) == DL_ERROR_ACK || u32_at(0) != DL_OK_ACK ||
        len < static_cast<int>(sizeof(dl_ok_ack_t)))
        fail_reply(MSG_NO_ATTACH);

    dl_bind_req_t bind = {};
    bind.dl_primitive = DL_BIND_REQ;
    bind.dl_sap = htons(0x8035);
    bind.dl_service_mode = DL_CLDLS;
    len = exchange(&bind, sizeof bind, "BIND");
    if (len < 4 || u32_at(0) == DL_ERROR_ACK || u32_at(0) != DL_BIND_ACK ||
        len < static_cast<int>(sizeof(dl_bind_ack_t)) ||
        u32_at(offsetof(dl_bind_ack_t, dl_sap)) != bind.dl_sap)
        fail_reply(MSG_NO_BIND);

    dl_phys_addr_req_t phys = {DL_PHYS_ADDR_REQ, DL_CURR_PHYS_ADDR};
    len = exchange(&phys, sizeof phys, "DL_PHYS_ADDR_REQ");
    // The address must lie inside the reply, wherever the driver says it is.
    t_uscalar_t offset = len >= 12 ? u32_at(offsetof(dl_phys_addr_ack_t, dl_addr_offset)) : 0;
    if (len < 4 || u32_at(0) == DL_ERROR_ACK || u32_at(0) != DL_PHYS_ADDR_ACK ||
        len < static_cast<int>(sizeof(dl_phys_addr_ack_t)) ||
        u32_at(offsetof(dl_phys_addr_ack_t, dl_addr_length)) != 6 ||
        offset > static_cast<t_uscalar_t>(len) - 6)
        fail_reply(MSG_BAD_PHYS);

    struct ether_addr ea;
    std::memcpy(&ea, ctlbuf + offset, 6);
    dlpi_close(dev);
    const char *text = ether_ntoa(&ea);
    adm_args_set("ether_addr", ADM_STRING, std::strlen(text), text);
    std::exit(0);
}
