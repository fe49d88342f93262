/*
 * Runs a media stream against a UDP peer on loopback and checks which keep-alive packets arrive,
 * when, and what is logged. Start builds the stream, feeds it the peer's offer and resets it,
 * which begins the keep-alive. Timers fire only while the event loop runs, so tests move time
 * forward with Next, ReLoopRun or ReLoopRunUntil. The check interval is a global setting: tests
 * change it before Start and TearDown puts it back.
 */
#include "engine/ua/conf.h"
#include "engine/ua/keepalive.h"
#include "engine/ua/rtp_stream.h"
#include "tests/support/ReLoop.h"
#include "tests/support/UdpPeer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

// Reads the RTP timestamp, big-endian in bytes 4 to 7: 00 00 10 92 gives 4242. The packet must
// have at least 8 bytes, so callers check the size first. The casts keep the shift by 24 out of
// signed int.
uint32_t Ts(const std::vector<uint8_t>& p)
{
    return (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
}

class KeepAlive : public ::testing::Test
{
  protected:
    // One library instance serves the whole suite. Each test has its own session, stream and peer.
    static void SetUpTestSuite() { lib_ = new ReLibrary; }
    static void TearDownTestSuite()
    {
        delete lib_;
        lib_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(lib_->Error(), 0);
        ASSERT_TRUE(peer_.Ok());
        struct config cfg;
        conf_defaults(&cfg);
        // Only the media part of the defaults is kept. It is a member because stream_alloc gets
        // its address, and cfg ends with SetUp.
        avt_ = cfg.avt;
        struct sa laddr;
        sa_set_str(&laddr, "127.0.0.1", 0);
        ASSERT_EQ(sdp_session_alloc(&sess_, &laddr), 0);
    }

    void TearDown() override
    {
        // The stream goes before the session it was allocated in. mem_deref accepts null, so this
        // also works when SetUp or Start stopped early.
        mem_deref(s_);
        mem_deref(sess_);
        // Without this a short interval from one test would carry over into the next.
        rtpkeep_interval_set(15000);
    }

    // A call's stream with the account's method; the peer offers fmts.
    void Start(const char* method, const char* fmts = "0 8 101", const char* attrs = "")
    {
        // A failing ASSERT leaves only Start, not the test that called it.
        ASSERT_EQ(stream_alloc(&s_, &avt_, nullptr, AF_INET, method, sess_, "audio", 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
                  0);
        struct sdp_media* m = stream_sdpmedia(s_);
        // The local side knows 0, 8 and 101. An offer needs one of these for media to have a
        // format in common.
        ASSERT_EQ(sdp_format_add(nullptr, m, false, "0", "PCMU", 8000, 1, nullptr, nullptr, nullptr,
                                 false, nullptr),
                  0);
        ASSERT_EQ(sdp_format_add(nullptr, m, false, "8", "PCMA", 8000, 1, nullptr, nullptr, nullptr,
                                 false, nullptr),
                  0);
        ASSERT_EQ(sdp_format_add(nullptr, m, false, "101", "telephone-event", 8000, 1, nullptr,
                                 nullptr, nullptr, false, "0-15"),
                  0);
        if (fmts) {
            struct mbuf* mb = mbuf_alloc(1024);
            mbuf_printf(mb,
                        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n"
                        "t=0 0\r\nm=audio %u RTP/AVP %s\r\n%s",
                        peer_.Port(), fmts, attrs);
            // Printing leaves the position at the end of the text. sdp_decode reads from the
            // position, so without the rewind it would see an empty buffer.
            mb->pos = 0;
            ASSERT_EQ(sdp_decode(sess_, mb, true), 0);
            mem_deref(mb);
        }
        // The order matters: the update applies the decoded offer to the stream, then the reset
        // starts a new keep-alive.
        stream_update(s_, "cname");
        stream_reset(s_);
    }

    // No value means nothing came within ms. A value holding an empty vector is a datagram without
    // payload, which is what the "zero" method sends, so callers test has_value() before looking
    // at the size.
    std::optional<std::vector<uint8_t>> Next(unsigned ms = 1000)
    {
        std::optional<std::vector<uint8_t>> got;
        ReLoopRunUntil([&] { return (got = peer_.Receive()).has_value(); }, ms);
        return got;
    }

    int SendMedia(uint32_t ts)
    {
        struct mbuf* mb = mbuf_alloc(64);
        // Leaves 12 bytes free in front for the RTP header that stream_send writes. The position
        // goes back to the payload start after the fill, so 20 bytes of payload make a 32-byte
        // packet.
        mb->pos = mb->end = RTP_HEADER_SIZE;
        mbuf_fill(mb, 0x55, 20);
        mb->pos = RTP_HEADER_SIZE;
        int err = stream_send(s_, false, -1, ts, mb);
        mem_deref(mb);
        return err;
    }

    static ReLibrary* lib_;
    struct config_avt avt_
    {
    };
    struct sdp_session* sess_ = nullptr;
    struct stream* s_ = nullptr;
    UdpPeer peer_;
    EngPrintCapture log_;
};
ReLibrary* KeepAlive::lib_ = nullptr;

// The check is a plain function pointer, so the lambdas in the table cannot capture anything.
struct MethodCase
{
    const char* method;
    bool (*looks_right)(const std::vector<uint8_t>&);
};

// Names the case in the test's name.
void PrintTo(const MethodCase& c, std::ostream* os)
{
    *os << c.method;
}

class Method : public KeepAlive, public ::testing::WithParamInterface<MethodCase>
{
};

TEST_P(Method, SendsOneKeepAliveToTheRemoteRtpAddress)
{
    Start(GetParam().method);
    auto p = Next();
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(GetParam().looks_right(*p)) << "size " << p->size();
    ReLoopRun(100); // the next check is 15 s away
    EXPECT_FALSE(peer_.Receive().has_value());
    EXPECT_EQ(log_.Count("keepalive:"), 0u);
}

// The last argument names each case after its method. gtest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Method,
    ::testing::Values(MethodCase{"zero", [](const std::vector<uint8_t>& p) { return p.empty(); }},
                      MethodCase{"stun",
                                 [](const std::vector<uint8_t>& p) {
                                     // Binding request, no attributes, magic cookie.
                                     return p.size() == 20 && p[0] == 0x00 && p[1] == 0x01 &&
                                            p[2] == 0 && p[3] == 0 && p[4] == 0x21 &&
                                            p[5] == 0x12 && p[6] == 0xa4 && p[7] == 0x42;
                                 }},
                      MethodCase{"dyna",
                                 [](const std::vector<uint8_t>& p) {
                                     // Header only, marker 0, 127: the peer uses 0, 8 and 101.
                                     return p.size() == 12 && p[0] == 0x80 && p[1] == 127 &&
                                            Ts(p) == 0;
                                 }}),
    [](const ::testing::TestParamInfo<MethodCase>& i) { return std::string(i.param.method); });

TEST_F(KeepAlive, DynaTakesTheHighestFreeDynamicType)
{
    // 127 and 126 are taken, so the search downwards from 127 stops at 125.
    Start("dyna", "0 127 126 96");
    auto p = Next();
    ASSERT_TRUE(p.has_value());
    ASSERT_EQ(p->size(), 12u);
    EXPECT_EQ((*p)[1], 125);
}

TEST_F(KeepAlive, DynaWithEveryDynamicTypeTakenFails)
{
    // Fills all 32 dynamic types, 96 to 127, so there is no number left to choose.
    std::string fmts = "0";
    for (int pt = 96; pt <= 127; ++pt)
        fmts += " " + std::to_string(pt);
    Start("dyna", fmts.c_str());
    ASSERT_TRUE(ReLoopRunUntil([&] { return log_.Count("keepalive: ") > 0; }, 1000));
    EXPECT_EQ(log_.Count(std::string("keepalive: ") + strerror(ENOENT) + "\n"), 1u);
    EXPECT_FALSE(peer_.Receive().has_value());
}

TEST_F(KeepAlive, RtcpSendsNothingAndWarnsWithoutMux)
{
    Start("rtcp");
    ASSERT_TRUE(ReLoopRunUntil([&] { return log_.Count("rtcp-mux is disabled\n") > 0; }, 1000));
    // The missing mux is only a warning: the check itself succeeds and logs no error of its own.
    EXPECT_EQ(log_.Count("keepalive:"), 0u);
    // RTCP itself goes to the RTCP port, never to the RTP port of the peer.
    EXPECT_FALSE(peer_.Receive().has_value());
}

TEST_F(KeepAlive, RtcpWithMuxIsQuiet)
{
    Start("rtcp", "0", "a=rtcp-mux\r\n");
    // 100 ms covers the first check. Nothing is asserted about the peer, because with mux RTCP
    // shares the RTP port.
    ReLoopRun(100);
    EXPECT_EQ(log_.Count("rtcp-mux is disabled"), 0u);
    EXPECT_EQ(log_.Count("keepalive:"), 0u);
}

TEST_F(KeepAlive, UnknownMethodFailsTheCheck)
{
    Start("bogus");
    ASSERT_TRUE(ReLoopRunUntil([&] { return log_.Count("keepalive: ") > 0; }, 1000));
    // Two lines are expected: one names the method, the other reports the error that the check
    // returned.
    EXPECT_EQ(log_.Count("unknown method: bogus\n"), 1u);
    EXPECT_EQ(log_.Count(std::string("keepalive: ") + strerror(ENOSYS) + "\n"), 1u);
    EXPECT_FALSE(peer_.Receive().has_value());
}

TEST_F(KeepAlive, MediaSentSkipsTheCheck)
{
    rtpkeep_interval_set(60000); // only the first check falls into the test
    Start("zero");
    ASSERT_EQ(SendMedia(4242), 0); // before the first check can run
    auto p = Next();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->size(), 32u); // the media packet
    // The first check comes about 20 ms after Start, so 150 ms is enough to see whether it sends.
    ReLoopRun(150);
    EXPECT_FALSE(peer_.Receive().has_value()); // the check found media sent
}

TEST_F(KeepAlive, LaterCheckSendsWithTheLastTimestamp)
{
    // Media counts only for the next check. The skip at 20 ms uses it up, so the check at 120 ms
    // finds no new media and sends.
    rtpkeep_interval_set(100);
    Start("dyna");
    ASSERT_EQ(SendMedia(4242), 0);
    auto media = Next();
    ASSERT_TRUE(media.has_value());
    ASSERT_EQ(media->size(), 32u);
    // First check (20 ms) skips; the one after (120 ms) sends.
    auto keep = Next();
    ASSERT_TRUE(keep.has_value());
    ASSERT_EQ(keep->size(), 12u);
    EXPECT_EQ((*keep)[1], 127);
    EXPECT_EQ(Ts(*keep), 4242u);
    // And it goes on every interval.
    auto again = Next();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->size(), 12u);
}

TEST_F(KeepAlive, NoneWithoutMethod)
{
    rtpkeep_interval_set(50);
    Start(nullptr);
    // Long enough for several checks at 50 ms, had a keep-alive been created.
    ReLoopRun(200);
    EXPECT_FALSE(peer_.Receive().has_value());
}

TEST_F(KeepAlive, NoneWhileThePeerOffersNoFormat)
{
    rtpkeep_interval_set(50);
    Start("zero", "9"); // nothing in common with the local formats
    ReLoopRun(200);
    EXPECT_FALSE(peer_.Receive().has_value());
}

TEST_F(KeepAlive, ResetReplacesTheKeepAlive)
{
    // With 60 s between checks, each packet seen here must come from a first check: one after
    // Start, one after the reset.
    rtpkeep_interval_set(60000);
    Start("zero");
    ASSERT_TRUE(Next().has_value());
    stream_reset(s_); // a new keep-alive: its own first check
    auto p = Next();
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->empty());
    ReLoopRun(100);
    EXPECT_FALSE(peer_.Receive().has_value()); // the old one is gone
}

TEST_F(KeepAlive, AllocChecksItsArguments)
{
    // Without a method the stream still supplies a valid socket and media line but runs no
    // keep-alive of its own. Each call below spoils one argument.
    Start(nullptr);
    struct rtpkeep* rk = nullptr;
    EXPECT_EQ(rtpkeep_alloc(&rk, "zero", IPPROTO_TCP, stream_rtp_sock(s_), stream_sdpmedia(s_)),
              EPROTONOSUPPORT);
    EXPECT_EQ(rtpkeep_alloc(&rk, nullptr, IPPROTO_UDP, stream_rtp_sock(s_), stream_sdpmedia(s_)),
              EINVAL);
    EXPECT_EQ(rtpkeep_alloc(&rk, "zero", IPPROTO_UDP, nullptr, stream_sdpmedia(s_)), EINVAL);
    EXPECT_EQ(rtpkeep_alloc(&rk, "zero", IPPROTO_UDP, stream_rtp_sock(s_), nullptr), EINVAL);
    // Failed calls leave the pointer null, so there is nothing to release.
    EXPECT_EQ(rk, nullptr);
}

} // namespace
