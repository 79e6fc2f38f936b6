// Data-link providers reached through a device path, with message
// semantics for control messages: the DLPI version 2 primitives and their
// layouts, and open, putmsg, getmsg and close on a provider.
//
// A provider is chosen when its path is opened. Where the path is a Unix
// socket, whatever listens there is the provider: the layer connects with a
// SOCK_SEQPACKET socket and carries one control message per packet, the
// primitive's bytes as they are. Anywhere else (on a plain Linux host no
// such device exists) the built-in provider answers: a style 2,
// connectionless provider whose PPA n of driver D (the last component of
// the path) is the Linux interface named D followed by n.
#pragma once

#include <cstdint>

typedef uint32_t t_uscalar_t;
typedef int32_t t_scalar_t;

// A message part: at most MAXLEN bytes at BUF when receiving, LEN bytes
// when sending (-1: no such part).
struct strbuf {
    int maxlen;
    int len;
    char *buf;
};

// getmsg result bit: the control part did not fit and the rest was lost.
enum { MORECTL = 1 };

// Primitives.
enum : t_uscalar_t {
    DL_INFO_REQ = 0x00,
    DL_BIND_REQ = 0x01,
    DL_UNBIND_REQ = 0x02,
    DL_INFO_ACK = 0x03,
    DL_BIND_ACK = 0x04,
    DL_ERROR_ACK = 0x05,
    DL_OK_ACK = 0x06,
    DL_ATTACH_REQ = 0x0b,
    DL_DETACH_REQ = 0x0c,
    DL_PHYS_ADDR_REQ = 0x31,
    DL_PHYS_ADDR_ACK = 0x32,
};

// Field values.
enum : t_uscalar_t {
    DL_VERSION_2 = 0x02,
    DL_CLDLS = 0x02,     // connectionless service mode
    DL_STYLE2 = 0x0501,  // the PPA is named by an attach request
    DL_ETHER = 0x04,     // medium type
    DL_OTHER = 0x09,
    DL_FACT_PHYS_ADDR = 1,  // address types
    DL_CURR_PHYS_ADDR = 2,
    DL_UNBOUND = 0x00,  // provider states
    DL_IDLE = 0x03,
    DL_UNATTACHED = 0x04,
};

// dl_errno values of DL_ERROR_ACK.
enum : t_uscalar_t {
    DL_BADSAP = 0x00,
    DL_OUTSTATE = 0x03,
    DL_SYSERR = 0x04,
    DL_BADPPA = 0x08,
    DL_BADPRIM = 0x09,
    DL_NOTSUPPORTED = 0x12,
};

struct dl_info_req_t {
    t_uscalar_t dl_primitive;
};

struct dl_info_ack_t {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_max_sdu;
    t_uscalar_t dl_min_sdu;
    t_uscalar_t dl_addr_length;
    t_uscalar_t dl_mac_type;
    t_uscalar_t dl_reserved;
    t_uscalar_t dl_current_state;
    t_scalar_t dl_sap_length;
    t_uscalar_t dl_service_mode;
    t_uscalar_t dl_qos_length;
    t_uscalar_t dl_qos_offset;
    t_uscalar_t dl_qos_range_length;
    t_uscalar_t dl_qos_range_offset;
    t_uscalar_t dl_provider_style;
    t_uscalar_t dl_addr_offset;
    t_uscalar_t dl_version;
    t_uscalar_t dl_brdcst_addr_length;
    t_uscalar_t dl_brdcst_addr_offset;
    t_uscalar_t dl_growth;
};

struct dl_attach_req_t {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_ppa;
};

struct dl_detach_req_t {
    t_uscalar_t dl_primitive;
};

struct dl_bind_req_t {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_sap;
    t_uscalar_t dl_max_conind;
    uint16_t dl_service_mode;
    uint16_t dl_conn_mgmt;
    t_uscalar_t dl_xidtest_flg;
};

struct dl_bind_ack_t {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_sap;
    t_uscalar_t dl_addr_length;
    t_uscalar_t dl_addr_offset;
    t_uscalar_t dl_max_conind;
    t_uscalar_t dl_xidtest_flg;
};

struct dl_unbind_req_t {
    t_uscalar_t dl_primitive;
};

struct dl_phys_addr_req_t {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_addr_type;
};

struct dl_phys_addr_ack_t {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_addr_length;
    t_uscalar_t dl_addr_offset;
};

struct dl_ok_ack_t {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_correct_primitive;
};

struct dl_error_ack_t {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_error_primitive;
    t_uscalar_t dl_errno;
    t_uscalar_t dl_unix_errno;
};

static_assert(sizeof(dl_info_ack_t) == 76 && sizeof(dl_bind_req_t) == 20 && sizeof(dl_bind_ack_t) == 24 &&
              sizeof(dl_phys_addr_ack_t) == 12);

// Opens the provider at PATH (FLAGS as for open(2); the provider is always
// read and written). A descriptor, or -1 with errno set.
int dlpi_open(const char *path, int flags);

// Sends the control part CTL as one message; a data part is not carried
// (EINVAL when DATA holds bytes). 0, or -1 with errno set.
int putmsg(int fd, const struct strbuf *ctl, const struct strbuf *data, int flags);

// Waits for the next message and puts its control part into CTL (CTL->len
// its length, 0 once the provider has hung up); DATA, when given, gets no
// data part (len -1) and *FLAGSP becomes 0. 0, MORECTL when the message did
// not fit, or -1 with errno set (EINTR when a signal came first).
int getmsg(int fd, struct strbuf *ctl, struct strbuf *data, int *flagsp);

// Closes a descriptor from dlpi_open.
int dlpi_close(int fd);
