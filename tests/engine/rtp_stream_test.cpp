/*
 * Runs RTP streams over loopback, with a UDP peer as the remote end and the re event loop run by
 * the tests in bounded stretches. For receiving, the peer sends to the stream's local port, OnRtp
 * collects what is delivered, and the result is compared as a short text. For sending, the peer's
 * socket becomes the remote address and the bytes it receives are examined. The media settings in
 * avt_ are read when a stream is created, so a test changes them before it calls MakeStream.
 */
#include "engine/ua/conf.h"
#include "engine/ua/rtp_stream.h"
#include "engine/ua/sdp_util.h"
#include "tests/support/ReLoop.h"
#include "tests/support/UdpPeer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

// One call of the receive handler. payload is false when the handler got a header without a
// buffer, which is how losses and concealment arrive.
struct Rx
{
    uint16_t seq;
    uint32_t ssrc;
    uint8_t pt;
    bool payload;
};

class StreamTest : public ::testing::Test
{
  protected:
    // The library is set up once for a test suite. The suites derived from this fixture run it
    // again for themselves, one after the other, through the same static pointer.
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
        avt_ = cfg.avt;
        // Zero delays leave the jitter buffer out, so packets are delivered in the order they
        // arrive. Tests that need the buffer set {2, 4} before creating the stream.
        avt_.jbuf_del = {0, 0};
        struct sa laddr;
        sa_set_str(&laddr, "127.0.0.1", 0);
        ASSERT_EQ(sdp_session_alloc(&sess_, &laddr), 0);
    }

    void TearDown() override
    {
        // The stream is released before the session it was created in. mem_deref accepts null, so
        // a test may release the stream itself as long as it leaves s_ null.
        mem_deref(s_);
        mem_deref(sess_);
    }

    // Creates the stream in sess_ and on streaml_, then offers PCMU and PCMA. The error codes of
    // the two formats are merged with |=, so only zero or non-zero means anything there.
    int MakeStream(const char* rtpkeep = nullptr, int label = 0)
    {
        int err = stream_alloc(&s_, &avt_, &streaml_, AF_INET, rtpkeep, sess_, "audio", label,
                               nullptr, nullptr, OnRtp, nullptr, this);
        if (err)
            return err;
        struct sdp_media* m = stream_sdpmedia(s_);
        err = sdp_format_add(nullptr, m, false, "0", "PCMU", 8000, 1, nullptr, nullptr, nullptr,
                             false, nullptr);
        err |= sdp_format_add(nullptr, m, false, "8", "PCMA", 8000, 1, nullptr, nullptr, nullptr,
                              false, nullptr);
        return err;
    }

    // The peer offers its socket as the remote RTP address.
    int RemoteOffer(const char* fmts = "0 8", const char* attrs = "")
    {
        // The order in fmts matters: "8 0" makes the stream send type 8. attrs is placed behind
        // the media line and must end its lines with CRLF.
        struct mbuf* mb = mbuf_alloc(1024);
        mbuf_printf(mb,
                    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n"
                    "t=0 0\r\nm=audio %u RTP/AVP %s\r\n%s",
                    peer_.Port(), fmts, attrs);
        // Printing leaves the position at the end, so it goes back to the start for the decoder to
        // read the text.
        mb->pos = 0;
        int err = sdp_decode(sess_, mb, true);
        mem_deref(mb);
        return err;
    }

    // The session's current offer as text, empty if encoding fails. The buffer is not
    // null-terminated, so the string is built from its length.
    std::string Offer() const
    {
        struct mbuf* mb = nullptr;
        if (sdp_encode(&mb, sess_, true))
            return "";
        std::string text((const char*)mb->buf, mb->end);
        mem_deref(mb);
        return text;
    }

    uint16_t LocalPort() const { return sa_port(rtp_local(stream_rtp_sock(s_))); }

    // The timestamp advances by 160 per packet, 20 ms at 8000 Hz, so sequence 100 carries 16000.
    // With the default payload a packet is 12 + 20 = 32 bytes long.
    void SendRtp(uint16_t seq, uint32_t ssrc = 0x1111, size_t payload = 20, uint8_t pt = 0)
    {
        ASSERT_TRUE(peer_.SendTo(LocalPort(), RtpPacket(pt, seq, seq * 160u, ssrc, payload)));
    }

    // Returns as soon as n calls have arrived, so it cannot show that there were no more. Tests
    // that need an exact count run the loop a little longer and compare again.
    bool WaitRx(size_t n, unsigned ms = 2000)
    {
        return ReLoopRunUntil([&] { return rx_.size() >= n; }, ms);
    }

    // "100P" for a packet with payload, "104L" for a loss report.
    std::string RxText() const
    {
        std::string t;
        for (const auto& r : rx_)
            t += (t.empty() ? "" : " ") + std::to_string(r.seq) + (r.payload ? "P" : "L");
        return t;
    }

    // arg is the fixture that was passed to stream_alloc. The header fields are copied, so nothing
    // in rx_ refers to the stream's memory after the call.
    static void OnRtp(const struct rtp_header* hdr, struct mbuf* mb, void* arg)
    {
        auto* t = static_cast<StreamTest*>(arg);
        t->rx_.push_back({hdr->seq, hdr->ssrc, hdr->pt, mb != nullptr});
    }

    static void OnError(struct stream*, int err, void* arg)
    {
        static_cast<StreamTest*>(arg)->errors_.push_back(err);
    }

    static ReLibrary* lib_;
    struct config_avt avt_
    {
    };
    struct sdp_session* sess_ = nullptr;
    struct stream* s_ = nullptr;
    struct list streaml_ = LIST_INIT;
    UdpPeer peer_;
    std::vector<Rx> rx_;
    std::vector<int> errors_;
    EngPrintCapture log_;
};
ReLibrary* StreamTest::lib_ = nullptr;

// Sequence numbers to send and the RxText they must lead to. A loss entry carries the number of
// the packet that revealed the gap, once per gap: with 102 and 103 missing, only 104L appears.
struct SeqCase
{
    const char* name;
    std::vector<uint16_t> seqs;
    const char* expected;
};

// Names the case in the test's name.
void PrintTo(const SeqCase& c, std::ostream* os)
{
    *os << c.name;
}

class SequenceCheck : public StreamTest, public ::testing::WithParamInterface<SeqCase>
{
};

TEST_P(SequenceCheck, ReportsLossesOnly)
{
    const SeqCase& c = GetParam();
    ASSERT_EQ(MakeStream(), 0);
    for (uint16_t seq : c.seqs)
        SendRtp(seq);
    const std::string expected = c.expected;
    // Entries are separated by single spaces, so "100P 101P 104L 104P" has three spaces and four
    // entries.
    const size_t n = std::count(expected.begin(), expected.end(), ' ') + 1;
    EXPECT_TRUE(WaitRx(n)) << RxText();
    ReLoopRun(20); // nothing more may come
    EXPECT_EQ(RxText(), expected);
}

// The step from the last reference decides. From 100, number 0 is 100 back and counts as late, so
// 101 follows without a loss. 65535 is 101 back and restarts the reference, so 101 is then a gap
// of 102 and is reported. Forwards, a step of 2999 to 3099 is a loss and a step of 3000 to 3100 is
// a restart. Steps are taken modulo 65536: 65534 to 1 is a step of 3.
INSTANTIATE_TEST_SUITE_P(
    Table, SequenceCheck,
    ::testing::Values(SeqCase{"InOrder", {100, 101, 102}, "100P 101P 102P"},
                      SeqCase{"TwoLost", {100, 101, 104}, "100P 101P 104L 104P"},
                      SeqCase{"Duplicate", {100, 100, 101}, "100P 100P 101P"},
                      SeqCase{"LateKeepsReference", {100, 99, 101}, "100P 99P 101P"},
                      SeqCase{"LateAtItsLimit", {100, 0, 101}, "100P 0P 101P"},
                      SeqCase{"RestartJustBeyondLate", {100, 65535, 101}, "100P 65535P 101L 101P"},
                      SeqCase{"LargestGapIsLoss", {100, 3099}, "100P 3099L 3099P"},
                      SeqCase{"RestartAtGapLimit", {100, 3100, 3101}, "100P 3100P 3101P"},
                      SeqCase{"WrapAround", {65534, 65535, 0, 1}, "65534P 65535P 0P 1P"},
                      SeqCase{"LossAcrossWrap", {65534, 1}, "65534P 1L 1P"}),
    [](const ::testing::TestParamInfo<SeqCase>& i) { return std::string(i.param.name); });

TEST_F(StreamTest, PacketWithoutPayloadIsNotDelivered)
{
    ASSERT_EQ(MakeStream(), 0);
    SendRtp(100, 0x1111, 0);
    SendRtp(101);
    ASSERT_TRUE(WaitRx(1));
    ReLoopRun(20);
    // The empty packet is neither delivered nor counted, and 101 follows
    // the empty 100 without a loss report (it never became the reference).
    EXPECT_EQ(RxText(), "101P");
    struct stream_stats st;
    ASSERT_EQ(stream_stats(s_, &st), 0);
    EXPECT_EQ(st.n_rx, 1u);
    // Only payload bytes are counted, without the 12 bytes of the header.
    EXPECT_EQ(st.b_rx, 20u);
}

TEST_F(StreamTest, SsrcChangeIsLoggedAndTaken)
{
    ASSERT_EQ(MakeStream(), 0);
    SendRtp(100, 0x1111);
    SendRtp(101, 0x1111);
    SendRtp(7000, 0x2222);
    ASSERT_TRUE(WaitRx(3));
    EXPECT_EQ(RxText(), "100P 101P 7000P");
    EXPECT_EQ(rx_.back().ssrc, 0x2222u);
    // The first count checks the wording and the payload size, the second that there was no other
    // such line in the whole test.
    EXPECT_EQ(log_.Count("audio: SSRC changed 1111 -> 2222 (20 bytes from 127.0.0.1:"), 1u);
    EXPECT_EQ(log_.Count("SSRC changed"), 1u); // the first packet sets it silently
}

TEST_F(StreamTest, HeldStreamDropsReceivedRtp)
{
    ASSERT_EQ(MakeStream(), 0);
    stream_hold(s_, true);
    EXPECT_EQ(sdp_media_ldir(stream_sdpmedia(s_)), SDP_SENDONLY);
    SendRtp(100);
    SendRtp(101);
    // Nothing is expected here, so there is no condition to wait for, only a fixed time in which a
    // packet could have come through.
    ReLoopRun(100);
    EXPECT_TRUE(rx_.empty());

    stream_hold(s_, false);
    EXPECT_EQ(sdp_media_ldir(stream_sdpmedia(s_)), SDP_SENDRECV);
    SendRtp(102);
    ASSERT_TRUE(WaitRx(1));
    // The packets dropped during the hold are not reported as losses after it.
    EXPECT_EQ(RxText(), "102P");
}

TEST_F(StreamTest, JitterBufferReordersBeforeDelivery)
{
    avt_.jbuf_del = {2, 4};
    ASSERT_EQ(MakeStream(), 0);
    // Without the buffer 101 would come late and 102 would report a loss.
    for (uint16_t seq : {100, 102, 101, 103, 104, 105, 106})
        SendRtp(seq);
    // Seven packets go in and five come out: 105 and 106 are still held back in the buffer.
    ASSERT_TRUE(WaitRx(5));
    ReLoopRun(20);
    EXPECT_EQ(RxText(), "100P 101P 102P 103P 104P");
}

TEST_F(StreamTest, JitterBufferRefusalIsLoggedAndConcealed)
{
    avt_.jbuf_del = {2, 4};
    ASSERT_EQ(MakeStream(), 0);
    for (uint16_t seq : {100, 101, 102, 103})
        SendRtp(seq);
    // 102 and 103 are still in the buffer at this point, which is why a second 103 meets its own
    // copy there.
    ASSERT_TRUE(WaitRx(2));
    // A duplicate is refused by the buffer, which then has nothing ready:
    // an empty header without payload lets the decoder conceal the gap.
    SendRtp(103);
    ASSERT_TRUE(WaitRx(3));
    ReLoopRun(20);
    // 32 bytes are the whole packet, 12 of header and 20 of payload.
    EXPECT_EQ(log_.Count("audio: dropping 32 bytes from 127.0.0.1:"), 1u);
    ASSERT_EQ(rx_.size(), 3u);
    EXPECT_FALSE(rx_[2].payload);
    EXPECT_EQ(rx_[2].seq, 0u);
    EXPECT_EQ(rx_[2].pt, 0u);
    EXPECT_EQ(rx_[2].ssrc, 0u);

    // The empty header did not become the sequence reference.
    SendRtp(104);
    ASSERT_TRUE(WaitRx(4));
    ReLoopRun(20);
    // 104 pushes 102 out. Had the empty header's 0 become the reference, 102 would be a gap of 102
    // and the text would show 102L before 102P.
    EXPECT_EQ(RxText(), "100P 101P 0L 102P");
}

TEST_F(StreamTest, RtpTimeoutReportsOnce)
{
    ASSERT_EQ(MakeStream(), 0);
    stream_set_error_handler(s_, OnError, this);
    stream_enable_rtp_timeout(s_, 200);
    SendRtp(100);
    ASSERT_TRUE(WaitRx(1));
    // The limit is 200 ms, but it is only looked at by a periodic check, so the wait allows far
    // more time.
    ASSERT_TRUE(ReLoopRunUntil([&] { return !errors_.empty(); }, 4000));
    ReLoopRun(2200); // two more checks: no second report
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], ETIMEDOUT);
    // The first check that finds the silence and the two later ones each write this line, while
    // the error handler is called just once.
    EXPECT_EQ(log_.Count("stream audio: no RTP packets received for "), 2u + 1u);
}

TEST_F(StreamTest, RtpTimeoutOffReportsNothing)
{
    ASSERT_EQ(MakeStream(), 0);
    stream_set_error_handler(s_, OnError, this);
    stream_enable_rtp_timeout(s_, 200);
    // Zero switches the check off again. The 1300 ms that follow are far beyond the 200 ms limit
    // set just before.
    stream_enable_rtp_timeout(s_, 0);
    ReLoopRun(1300);
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(log_.Count("no RTP packets"), 0u);
}

TEST_F(StreamTest, HeldStreamStillSeesRtpArriving)
{
    ASSERT_EQ(MakeStream(), 0);
    stream_set_error_handler(s_, OnError, this);
    stream_enable_rtp_timeout(s_, 300);
    stream_hold(s_, true);
    // RTP keeps coming while held: dropped, but the check sees it.
    for (uint16_t seq = 100; seq < 130; ++seq) {
        SendRtp(seq);
        ReLoopRun(50);
    }
    EXPECT_GE(log_.Count("check_rtp: not checking (dir=sendonly)"), 1u);
    EXPECT_TRUE(rx_.empty());
    stream_hold(s_, false);
    SendRtp(130);
    ReLoopRun(150);
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(RxText(), "130P");
}

TEST_F(StreamTest, NoRtpWhileHeldTimesOutAfterResume)
{
    ASSERT_EQ(MakeStream(), 0);
    stream_set_error_handler(s_, OnError, this);
    stream_enable_rtp_timeout(s_, 300);
    stream_hold(s_, true);
    // Well past the 300 ms limit, so only the hold can keep the error away.
    ReLoopRun(1100);
    EXPECT_TRUE(errors_.empty()); // not checked while held
    stream_hold(s_, false);
    ASSERT_TRUE(ReLoopRunUntil([&] { return !errors_.empty(); }, 2500));
    EXPECT_EQ(errors_[0], ETIMEDOUT);
}

TEST_F(StreamTest, SendsNothingWithoutRemoteAddress)
{
    ASSERT_EQ(MakeStream(), 0);
    // The payload type is set on purpose, so that the missing remote address is the only reason
    // left for not sending.
    stream_update_encoder(s_, 0);
    struct mbuf* mb = mbuf_alloc(64);
    // stream_send writes the RTP header in front of the payload, so the buffer starts with room
    // for it. The payload is appended behind that room, and the position is then set to the
    // payload's first byte.
    mb->pos = mb->end = RTP_HEADER_SIZE;
    mbuf_fill(mb, 0x55, 20);
    mb->pos = RTP_HEADER_SIZE;
    // Having nowhere to send to is not an error: the call returns 0 and the packet is not counted.
    // The buffer still belongs to the caller.
    EXPECT_EQ(stream_send(s_, false, -1, 160, mb), 0);
    mem_deref(mb);
    struct stream_stats st;
    stream_stats(s_, &st);
    EXPECT_EQ(st.n_tx, 0u);
    EXPECT_EQ(st.b_tx, 0u);
}

TEST_F(StreamTest, SendsNegotiatedTypeToRemoteUnlessHeld)
{
    ASSERT_EQ(MakeStream(), 0);
    ASSERT_EQ(RemoteOffer("8 0"), 0);
    stream_update(s_, "cname");
    EXPECT_EQ(stream_pt_enc(s_), 8); // the first remote format

    // Sends 20 payload bytes with room for the header in front. A pt of -1 stands for the
    // negotiated type.
    auto send = [&](bool marker, int pt, uint32_t ts) {
        struct mbuf* mb = mbuf_alloc(64);
        mb->pos = mb->end = RTP_HEADER_SIZE;
        mbuf_fill(mb, 0x55, 20);
        mb->pos = RTP_HEADER_SIZE;
        int err = stream_send(s_, marker, pt, ts, mb);
        mem_deref(mb);
        return err;
    };
    // Runs the loop until the peer has a packet, and gives an empty result if none comes within
    // the time limit.
    auto receive = [&]() {
        std::optional<std::vector<uint8_t>> got;
        ReLoopRunUntil([&] { return (got = peer_.Receive()).has_value(); }, 1000);
        return got;
    };

    ASSERT_EQ(send(true, -1, 4000), 0);
    auto p = receive();
    ASSERT_TRUE(p.has_value());
    ASSERT_EQ(p->size(), 32u);
    // The second header byte holds the marker in its top bit and the type in the lower seven, so
    // this is 0x88.
    EXPECT_EQ((*p)[1], 0x80 | 8); // marker and the negotiated type
    // The timestamp is in bytes 4 to 7, highest byte first.
    EXPECT_EQ(((*p)[4] << 24) | ((*p)[5] << 16) | ((*p)[6] << 8) | (*p)[7], 4000);
    EXPECT_EQ((*p)[12], 0x55);

    ASSERT_EQ(send(false, 0, 4160), 0); // an explicit type wins
    p = receive();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ((*p)[1], 0);

    stream_update_encoder(s_, -1); // ignored
    stream_update_encoder(s_, 0);
    EXPECT_EQ(stream_pt_enc(s_), 0);

    stream_hold(s_, true);
    // A held stream also returns 0, so only the peer and the counters below can show that nothing
    // was sent.
    ASSERT_EQ(send(false, -1, 4320), 0);
    ReLoopRun(50);
    EXPECT_FALSE(peer_.Receive().has_value());

    struct stream_stats st;
    stream_stats(s_, &st);
    // The two packets that left, with 20 payload bytes each. The held one adds nothing.
    EXPECT_EQ(st.n_tx, 2u);
    EXPECT_EQ(st.b_tx, 40u);
}

// offered is the local setting, remote tells whether the peer's description carries the attribute,
// and used is the expected outcome, which needs both.
struct MuxCase
{
    const char* name;
    bool offered;
    bool remote;
    bool used;
};

void PrintTo(const MuxCase& c, std::ostream* os)
{
    *os << c.name;
}

class RtcpMux : public StreamTest, public ::testing::WithParamInterface<MuxCase>
{
};

TEST_P(RtcpMux, UsedOnlyWhenOfferedAndAnswered)
{
    const MuxCase& c = GetParam();
    avt_.rtcp_mux = c.offered;
    ASSERT_EQ(MakeStream(), 0);
    struct mbuf* mb = nullptr;
    ASSERT_EQ(sdp_encode(&mb, sess_, true), 0);
    const std::string offer((const char*)mb->buf, mb->end);
    mem_deref(mb);
    EXPECT_EQ(offer.find("a=rtcp-mux\r\n") != std::string::npos, c.offered) << offer;

    ASSERT_EQ(RemoteOffer("0", c.remote ? "a=rtcp-mux\r\n" : ""), 0);
    stream_update(s_, "cname");
    // Updating again must not enable or log it a second time, since the expected count is exactly
    // one.
    stream_update(s_, "cname");
    EXPECT_EQ(log_.Count("audio: RTP/RTCP multiplexing enabled\n"), c.used ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, RtcpMux,
                         ::testing::Values(MuxCase{"NeitherSide", false, false, false},
                                           MuxCase{"OnlyRemote", false, true, false},
                                           MuxCase{"OnlyOffered", true, false, false},
                                           MuxCase{"BothSides", true, true, true}),
                         [](const ::testing::TestParamInfo<MuxCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(StreamTest, MediaLineCarriesPortLabelAndBandwidth)
{
    ASSERT_EQ(MakeStream(nullptr, 3), 0);
    // The bandwidth is given in bits per second, and the line shows it divided by 1024: 128000 /
    // 1024 = 125.
    stream_set_bw(s_, 128000);
    struct mbuf* mb = nullptr;
    ASSERT_EQ(sdp_encode(&mb, sess_, true), 0);
    const std::string offer((const char*)mb->buf, mb->end);
    mem_deref(mb);
    EXPECT_NE(offer.find("m=audio " + std::to_string(LocalPort()) + " RTP/AVP 0 8\r\n"),
              std::string::npos)
        << offer;
    EXPECT_NE(offer.find("a=label:3\r\n"), std::string::npos) << offer;
    EXPECT_NE(offer.find("b=AS:125\r\n"), std::string::npos) << offer;
    // The port range hands out even RTP ports, RTCP on the next one.
    EXPECT_EQ(LocalPort() % 2, 0);
    EXPECT_EQ(sa_port(rtp_local(stream_rtp_sock(s_))), LocalPort());
}

TEST_F(StreamTest, SocketsCarryTheConfiguredTypeOfService)
{
    avt_.rtp_tos = 0x48;
    ASSERT_EQ(MakeStream(), 0);
    // Both the RTP and the RTCP socket must carry the value. It is read back from the system, so
    // this checks what was really set on them.
    for (void* sock : {rtp_sock(stream_rtp_sock(s_)), rtcp_sock(stream_rtp_sock(s_))}) {
        const int fd = udp_sock_fd(static_cast<struct udp_sock*>(sock), AF_INET);
        ASSERT_GE(fd, 0);
        int tos = 0;
        socklen_t len = sizeof(tos);
        ASSERT_EQ(getsockopt(fd, IPPROTO_IP, IP_TOS, &tos, &len), 0);
        EXPECT_EQ(tos, 0x48);
    }
}

TEST_F(StreamTest, StreamJoinsAndLeavesTheCallList)
{
    ASSERT_EQ(MakeStream(), 0);
    EXPECT_EQ(list_count(&streaml_), 1u);
    EXPECT_EQ(streaml_.head->data, s_);
    // mem_deref returns null, so s_ is cleared in the same step and TearDown has nothing left to
    // release.
    s_ = static_cast<struct stream*>(mem_deref(s_));
    EXPECT_EQ(list_count(&streaml_), 0u);
    // The media line went with it.
    EXPECT_EQ(Offer().find("m=audio"), std::string::npos);
}

TEST_F(StreamTest, ExhaustedPortRangeFailsCreation)
{
    // Take the only even port of a two-port range, then ask for it again.
    ASSERT_EQ(MakeStream(), 0);
    // A port the system has just handed out is very likely free again once its stream is released,
    // which makes it a good choice for the narrow range.
    const uint16_t port = LocalPort() & ~1u;
    mem_deref(s_);
    s_ = nullptr;
    struct stream* first = nullptr;
    // The range has room for one pair: RTP on the even port and RTCP on the one above.
    avt_.rtp_ports = {port, static_cast<uint32_t>(port + 1)};
    // Created without a list, so the count of streaml_ below shows only what the failed attempt
    // may have left behind.
    ASSERT_EQ(stream_alloc(&first, &avt_, nullptr, AF_INET, nullptr, sess_, "audio", 0, nullptr,
                           nullptr, OnRtp, nullptr, this),
              0);
    EXPECT_NE(stream_alloc(&s_, &avt_, &streaml_, AF_INET, nullptr, sess_, "audio", 0, nullptr,
                           nullptr, OnRtp, nullptr, this),
              0);
    EXPECT_EQ(s_, nullptr);
    EXPECT_EQ(list_count(&streaml_), 0u);
    const std::string offer = Offer(); // only the first one's line
    // The first and the last match are the same, so there is no second media line left from the
    // failed attempt.
    EXPECT_EQ(offer.find("m=audio"), offer.rfind("m=audio")) << offer;
    mem_deref(first);
}

TEST_F(StreamTest, StatisticsGiveBitRates)
{
    ASSERT_EQ(MakeStream(), 0);
    ASSERT_EQ(stream_start(s_), 0);
    ReLoopRun(20); // the first pass
    // Ten packets of 150 bytes make the 1500 bytes checked below.
    for (uint16_t seq = 100; seq < 110; ++seq)
        SendRtp(seq, 0x1111, 150);
    ASSERT_TRUE(WaitRx(10));
    struct stream_stats st;
    stream_stats(s_, &st);
    EXPECT_EQ(st.b_rx, 1500u);
    // The byte counter goes back to 0 when the periodic pass turns it into a bit rate, so a zero
    // here means that the rate has been computed. The packet counter is a total and stays at 10.
    ASSERT_TRUE(ReLoopRunUntil(
        [&] {
            stream_stats(s_, &st);
            return st.b_rx == 0;
        },
        4000));
    // 1500 bytes over the ~3 s since the first pass.
    EXPECT_GT(st.bitrate_rx, 0u);
    // 1500 bytes within a single second would be 12000 bit/s. Spread over about 3 s they give
    // roughly 4000.
    EXPECT_LT(st.bitrate_rx, 1500u * 8u);
    EXPECT_EQ(st.bitrate_tx, 0u);
    EXPECT_EQ(st.n_rx, 10u);

    char text[128];
    // %H makes re_snprintf call the given print function with the argument behind it. The text
    // shows the sent rate first, then the received one.
    re_snprintf(text, sizeof(text), "%H", stream_print, s_);
    EXPECT_EQ(std::string(text), " audio=0/" + std::to_string(st.bitrate_rx));
    EXPECT_EQ(stream_start(nullptr), EINVAL);
}

TEST_F(StreamTest, StatusTexts)
{
    ASSERT_EQ(MakeStream(), 0);
    ASSERT_EQ(RemoteOffer("0"), 0);
    stream_update(s_, "cname");
    char text[4096];
    re_snprintf(text, sizeof(text), "%H", stream_debug, s_);
    const std::string debug = text;
    // rfind with position 0 can only match at the start, so this is a prefix test that leaves the
    // rest of the text open. The RTCP address is the RTP port plus one, as the peer's description
    // names no other.
    EXPECT_EQ(debug.rfind(" audio dir=sendrecv pt_enc=0\n remote: 127.0.0.1:" +
                              std::to_string(peer_.Port()) +
                              "/127.0.0.1:" + std::to_string(peer_.Port() + 1) + "\n",
                          0),
              0u)
        << debug;

    re_snprintf(text, sizeof(text), "%H", stream_jbuf_stat, s_);
    // The fixture creates streams without a jitter buffer by default, so there are no figures to
    // print.
    EXPECT_EQ(std::string(text), " audio:Jbuf stat: (not available)");
}

// This stream belongs to no session: it is given a media line that already holds the target, so no
// offer is needed before it can send.
TEST_F(StreamTest, PagingStreamSendsToItsLine)
{
    struct sa target;
    sa_set_str(&target, "127.0.0.1", peer_.Port());
    struct sdp_peer_media* line = nullptr;
    ASSERT_EQ(sdp_peer_media_alloc(&line, "audio", &target), 0);
    struct stream* tx = nullptr;
    ASSERT_EQ(
        stream_alloc_tx(&tx, &avt_, sdp_peer_media_line(line), AF_INET, "audio", 0, OnRtp, this),
        0);
    EXPECT_EQ(stream_sdpmedia(tx), sdp_peer_media_line(line));
    // No type is negotiated for such a stream, so it stays at -1 until one is set by hand.
    EXPECT_EQ(stream_pt_enc(tx), -1);
    stream_update_encoder(tx, 8);

    struct mbuf* mb = mbuf_alloc(64);
    mb->pos = mb->end = RTP_HEADER_SIZE;
    mbuf_fill(mb, 0x55, 160);
    mb->pos = RTP_HEADER_SIZE;
    EXPECT_EQ(stream_send(tx, true, -1, 1234, mb), 0);
    mem_deref(mb);

    std::optional<std::vector<uint8_t>> got;
    uint16_t from = 0;
    ASSERT_TRUE(ReLoopRunUntil([&] { return (got = peer_.Receive(&from)).has_value(); }, 1000));
    // 12 bytes of header and 160 of payload.
    EXPECT_EQ(got->size(), 172u);
    EXPECT_EQ((*got)[1], 0x80 | 8);
    // The packet leaves from the stream's own RTP port, not from some other socket.
    EXPECT_EQ(from, sa_port(rtp_local(stream_rtp_sock(tx))));
    // The stream holds its own reference: the line outlives the holder's.
    mem_deref(line);
    EXPECT_EQ(sdp_media_name(stream_sdpmedia(tx)), std::string("audio"));
    mem_deref(tx);
}

TEST_F(StreamTest, CreationRejectsMissingArguments)
{
    struct stream* s = nullptr;
    // The calls leave out the settings, the session and the media line in turn. Each must fail
    // with EINVAL and leave s null, so there is nothing to release.
    EXPECT_EQ(stream_alloc(&s, nullptr, nullptr, AF_INET, nullptr, sess_, "audio", 0, nullptr,
                           nullptr, OnRtp, nullptr, this),
              EINVAL);
    EXPECT_EQ(stream_alloc(&s, &avt_, nullptr, AF_INET, nullptr, nullptr, "audio", 0, nullptr,
                           nullptr, OnRtp, nullptr, this),
              EINVAL);
    EXPECT_EQ(stream_alloc_tx(&s, &avt_, nullptr, AF_INET, "audio", 0, OnRtp, this), EINVAL);
    EXPECT_EQ(s, nullptr);
}

} // namespace
