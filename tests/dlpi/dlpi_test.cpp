// The built-in data-link provider, on a test host whose veth interface
// le3 has a known hardware address.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <vector>

#include "adm_dlpi.h"

namespace {

// Has to equal the address set on the test host's le3; the address comparisons below cover all six
// bytes.
const unsigned char LE3_ADDR[6] = {0x02, 0x00, 0x5e, 0x10, 0x20, 0x30};

// googletest builds a new fixture for each test, so every test opens its own descriptor and starts
// unattached. buf and len hold just the latest reply: read it before the next ask overwrites it.
struct Provider : ::testing::Test {
    int fd = dlpi_open("/dev/le", O_RDWR);
    char buf[2048];
    int len = 0;

    void TearDown() override { dlpi_close(fd); }

    // Sends one request as the control part and reads its reply. A return of 0 from getmsg also
    // shows that the whole reply fitted into buf. flags goes in as 1 and must come back as 0.
    template <typename T>
    int ask(const T &req) {
        strbuf ctl = {0, sizeof req, reinterpret_cast<char *>(const_cast<T *>(&req))};
        EXPECT_EQ(putmsg(fd, &ctl, nullptr, 0), 0);
        strbuf reply = {sizeof buf, 0, buf};
        int flags = 1;
        EXPECT_EQ(getmsg(fd, &reply, nullptr, &flags), 0);
        EXPECT_EQ(flags, 0);
        len = reply.len;
        return len;
    }
    template <typename T>
    T reply() {
        T v;
        EXPECT_GE(len, static_cast<int>(sizeof v));
        // Copying the bytes out avoids reading a structure through a char buffer that may not be
        // aligned for it.
        std::memcpy(&v, buf, sizeof v);
        return v;
    }
    void expect_error(t_uscalar_t prim, t_uscalar_t dl_errno) {
        auto e = reply<dl_error_ack_t>();
        EXPECT_EQ(e.dl_primitive, DL_ERROR_ACK);
        EXPECT_EQ(e.dl_error_primitive, prim);
        EXPECT_EQ(e.dl_errno, dl_errno);
    }
    // Unit 3 selects le3. Attaching has to come first, as a bind on an unattached stream is
    // refused. The bind acknowledgement is left in buf for the caller. A failed ASSERT here leaves
    // only this helper, not the test that called it.
    void attach_and_bind(t_uscalar_t ppa = 3) {
        ask(dl_attach_req_t{DL_ATTACH_REQ, ppa});
        ASSERT_EQ(reply<dl_ok_ack_t>().dl_primitive, DL_OK_ACK);
        ask(dl_bind_req_t{DL_BIND_REQ, 0x3580, 0, DL_CLDLS, 0, 0});
        ASSERT_EQ(reply<dl_bind_ack_t>().dl_primitive, DL_BIND_ACK);
    }
};

TEST_F(Provider, InfoBeforeAndAfterBinding) {
    ASSERT_GE(fd, 0);
    ask(dl_info_req_t{DL_INFO_REQ});
    auto info = reply<dl_info_ack_t>();
    EXPECT_EQ(info.dl_primitive, DL_INFO_ACK);
    EXPECT_EQ(info.dl_version, DL_VERSION_2);
    // The minus sign means that the service access point follows the hardware address, and its
    // size is 2 bytes. That is why the bound address is later 6 + 2 = 8 bytes long.
    EXPECT_EQ(info.dl_sap_length, -2);
    EXPECT_EQ(info.dl_service_mode, DL_CLDLS);
    EXPECT_EQ(info.dl_provider_style, DL_STYLE2);
    EXPECT_EQ(info.dl_current_state, DL_UNATTACHED);
    EXPECT_EQ(info.dl_addr_offset, 0u);
    // Before attaching there is no own address to report: the reply is the 76-byte structure and
    // the 6-byte broadcast address, 82 bytes in all.
    ASSERT_EQ(len, 76 + 6);
    EXPECT_EQ(std::memcmp(buf + info.dl_brdcst_addr_offset, "\xff\xff\xff\xff\xff\xff", 6), 0);

    attach_and_bind();
    ask(dl_info_req_t{DL_INFO_REQ});
    info = reply<dl_info_ack_t>();
    EXPECT_EQ(info.dl_current_state, DL_IDLE);
    EXPECT_EQ(info.dl_max_sdu, 1400u);
    ASSERT_EQ(info.dl_addr_offset, 76u);
    EXPECT_EQ(std::memcmp(buf + 76, LE3_ADDR, 6), 0);
}

TEST_F(Provider, AttachBindAndAddress) {
    attach_and_bind();
    // This is still the reply that attach_and_bind received last; no new request is sent for it.
    auto bind = reply<dl_bind_ack_t>();
    EXPECT_EQ(bind.dl_sap, 0x3580u);
    ASSERT_EQ(bind.dl_addr_length, 8u);
    EXPECT_EQ(std::memcmp(buf + bind.dl_addr_offset, LE3_ADDR, 6), 0);

    ask(dl_phys_addr_req_t{DL_PHYS_ADDR_REQ, DL_CURR_PHYS_ADDR});
    auto phys = reply<dl_phys_addr_ack_t>();
    EXPECT_EQ(phys.dl_primitive, DL_PHYS_ADDR_ACK);
    ASSERT_EQ(phys.dl_addr_length, 6u);
    EXPECT_EQ(std::memcmp(buf + phys.dl_addr_offset, LE3_ADDR, 6), 0);
}

// Walks one stream through its states, so the order of requests matters: unattached, bound,
// unbound but attached, and detached again. Each error must name the request that caused it.
TEST_F(Provider, RequestsOutOfStateOrNotKnown) {
    ask(dl_bind_req_t{DL_BIND_REQ, 0x3580, 0, DL_CLDLS, 0, 0});
    expect_error(DL_BIND_REQ, DL_OUTSTATE);
    ask(dl_phys_addr_req_t{DL_PHYS_ADDR_REQ, DL_CURR_PHYS_ADDR});
    expect_error(DL_PHYS_ADDR_REQ, DL_OUTSTATE);
    ask(dl_attach_req_t{DL_ATTACH_REQ, 4});  // no le4
    expect_error(DL_ATTACH_REQ, DL_BADPPA);
    ask(t_uscalar_t{0x77});
    expect_error(0x77, DL_BADPRIM);
    // Two bytes are too few to hold a primitive number, so the error reports primitive 0.
    ask(uint16_t{0});
    expect_error(0, DL_BADPRIM);

    attach_and_bind();
    ask(dl_attach_req_t{DL_ATTACH_REQ, 3});
    expect_error(DL_ATTACH_REQ, DL_OUTSTATE);
    // A bound stream cannot be detached directly; the unbind further down has to come first.
    ask(dl_detach_req_t{DL_DETACH_REQ});
    expect_error(DL_DETACH_REQ, DL_OUTSTATE);
    ask(dl_phys_addr_req_t{DL_PHYS_ADDR_REQ, DL_FACT_PHYS_ADDR});
    expect_error(DL_PHYS_ADDR_REQ, DL_NOTSUPPORTED);
    ask(dl_unbind_req_t{DL_UNBIND_REQ});
    EXPECT_EQ(reply<dl_ok_ack_t>().dl_primitive, DL_OK_ACK);
    // 0x10000 needs 17 bits and does not fit the 2-byte access point, whereas 0x3580 does.
    ask(dl_bind_req_t{DL_BIND_REQ, 0x10000, 0, DL_CLDLS, 0, 0});
    expect_error(DL_BIND_REQ, DL_BADSAP);
    // Succeeds because the refused bind left the stream attached.
    ask(dl_detach_req_t{DL_DETACH_REQ});
    EXPECT_EQ(reply<dl_ok_ack_t>().dl_primitive, DL_OK_ACK);
}

TEST_F(Provider, MessageParts) {
    char byte = 0;
    strbuf data = {0, 1, &byte};
    dl_info_req_t req = {DL_INFO_REQ};
    strbuf ctl = {0, sizeof req, reinterpret_cast<char *>(&req)};
    // Cleared first, so that the EINVAL checked below must come from this putmsg. The request is
    // valid by itself; the added data part is what gets it refused.
    errno = 0;
    EXPECT_EQ(putmsg(fd, &ctl, &data, 0), -1);
    EXPECT_EQ(errno, EINVAL);

    // A reply longer than the buffer says so; what did not fit is lost.
    ASSERT_EQ(putmsg(fd, &ctl, nullptr, 0), 0);
    // Takes 8 bytes of a longer reply, so getmsg returns MORECTL. The length of -1 in the second
    // buffer means the reply has no data part, as opposed to an empty one.
    strbuf small = {8, 0, buf};
    strbuf none = {0, 0, nullptr};
    int flags;
    EXPECT_EQ(getmsg(fd, &small, &none, &flags), MORECTL);
    EXPECT_EQ(small.len, 8);
    EXPECT_EQ(none.len, -1);
}

}  // namespace
