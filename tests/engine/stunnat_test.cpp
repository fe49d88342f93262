/*
 * Runs the STUN media NAT module against a STUN server on loopback and checks what the call is
 * told and what the SDP offer holds at that moment. A test opens a session with Session(),
 * attaches media with Stream(), then turns the event loop until OnEstab has stored a result in
 * estab_. The two responders live on the same loop as the module, so no request is answered before
 * the loop turns. That is why a test may still choose a silent port after the stream exists. The
 * last test needs no network and checks the registry that maps names to NAT modules.
 */
#include "engine/ua/conf.h"
#include "engine/ua/mnat.h"
#include "engine/ua/rtp_stream.h"
#include "engine/ua/stunnat.h"
#include "tests/support/ReLoop.h"
#include "tests/support/UdpPeer.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

// The public side of the test's pretend NAT: every source port p on
// loopback appears as 203.0.113.7:(p + 10000).
constexpr char kPublicIp[] = "203.0.113.7";
// Local port 40000 shows up as 50000, so a port found in the SDP tells at once whether it is the
// local or the mapped one.
constexpr uint16_t kPortShift = 10000;

// A STUN server on loopback that answers Binding requests with
// XOR-MAPPED-ADDRESS, except those from one chosen port.
class StunResponder
{
  public:
    StunResponder()
    {
        // Port 0 lets the system pick a free port, and udp_local_get reads it back for Port(). A
        // constructor cannot return an error, so the first failure stays in err_ and SetUp checks
        // it.
        struct sa laddr;
        sa_set_str(&laddr, "127.0.0.1", 0);
        err_ = udp_listen(&us_, &laddr, OnPacket, this);
        if (!err_)
            err_ = udp_local_get(us_, &local_);
    }
    ~StunResponder() { mem_deref(us_); }

    int Error() const { return err_; }
    uint16_t Port() const { return sa_port(&local_); }
    // Requests seen, by source port.
    std::map<uint16_t, int> requests;
    // Zero matches no real source port, so by default every Binding request is answered.
    uint16_t silent_port = 0; // requests from this port get no answer

    static std::string Public(uint16_t local_port)
    {
        return std::string(kPublicIp) + ":" + std::to_string(local_port + kPortShift);
    }

  private:
    static void OnPacket(const struct sa* src, struct mbuf* mb, void* arg)
    {
        auto* r = static_cast<StunResponder*>(arg);
        struct stun_msg* msg = nullptr;
        // A packet that does not decode as STUN is dropped without being counted.
        if (stun_msg_decode(&msg, mb, nullptr))
            return;
        if (stun_msg_method(msg) == STUN_METHOD_BINDING &&
            stun_msg_class(msg) == STUN_CLASS_REQUEST) {
            // Counted before the silence check, so a test can wait for a request that will get no
            // answer.
            ++r->requests[sa_port(src)];
            if (sa_port(src) != r->silent_port) {
                struct sa mapped;
                sa_set_str(&mapped, kPublicIp, sa_port(src) + kPortShift);
                // The reply takes its transaction id from msg, which is how the client matches it.
                // It carries no key and no fingerprint, just the one attribute counted by the 1.
                stun_reply(IPPROTO_UDP, r->us_, src, 0, msg, nullptr, 0, false, 1,
                           STUN_ATTR_XOR_MAPPED_ADDR, &mapped);
            }
        }
        mem_deref(msg);
    }

    struct udp_sock* us_ = nullptr;
    struct sa local_
    {
    };
    int err_ = 0;
};

// A name server on loopback: A queries get 127.0.0.1 when it knows names,
// every other query gets "no such name".
class DnsResponder
{
  public:
    explicit DnsResponder(bool knows) : knows_(knows)
    {
        // The same pattern as in StunResponder: a port picked by the system, the error kept for
        // the test to check.
        struct sa laddr;
        sa_set_str(&laddr, "127.0.0.1", 0);
        err_ = udp_listen(&us_, &laddr, OnPacket, this);
        if (!err_)
            err_ = udp_local_get(us_, &local_);
    }
    ~DnsResponder()
    {
        // An answer still held when the test ends was never sent and is owned here, so it is freed
        // with the socket.
        mem_deref(held_);
        mem_deref(us_);
    }

    int Error() const { return err_; }
    uint16_t Port() const { return sa_port(&local_); }
    int queries = 0;
    bool hold = false; // keep the answers until Release()

    // Sends the held answer, if there is one, to the address that asked. Clearing hold first means
    // that later queries are answered straight away.
    void Release()
    {
        hold = false;
        if (held_)
            udp_send(us_, &held_src_, held_);
        // mem_deref returns null, so the pointer is cleared in the same step and the destructor
        // cannot free it twice.
        held_ = static_cast<struct mbuf*>(mem_deref(held_));
    }

  private:
    static void OnPacket(const struct sa* src, struct mbuf* mb, void* arg)
    {
        auto* d = static_cast<DnsResponder*>(arg);
        const uint8_t* q = mbuf_buf(mb);
        const size_t n = mbuf_get_left(mb);
        // The shortest possible query is 17 bytes: a 12-byte header, one zero byte for an empty
        // name, two for the type and two for the class.
        if (n < 17)
            return;
        // Steps over the name label by label, each a length byte and its characters. For
        // "stun.example" i goes 12, 17, 25 and stops on the zero byte at 25. The question then
        // ends at 30, after that byte, the type and the class.
        size_t i = 12;
        while (i < n && q[i])
            i += q[i] + 1;
        if (i + 5 > n)
            return;
        const size_t qend = i + 5;
        // The type is in network byte order; bytes 0 and 1 give 1, which is an A query.
        const uint16_t qtype = static_cast<uint16_t>((q[i + 1] << 8) | q[i + 2]);
        ++d->queries;
        const bool answer = d->knows_ && qtype == 1;

        struct mbuf* r = mbuf_alloc(512);
        mbuf_write_mem(r, q, 2);                            // id
        // Both values say response, authoritative, recursion desired and available. The last digit
        // is the result code: 0 for success, 3 for a name that does not exist.
        mbuf_write_u16(r, htons(answer ? 0x8580 : 0x8583)); // response, rcode
        // The four counts are questions, answers, authority records and additional records.
        mbuf_write_u16(r, htons(1));
        mbuf_write_u16(r, htons(answer ? 1 : 0));
        mbuf_write_u16(r, 0);
        mbuf_write_u16(r, 0);
        // The question goes back unchanged, from the end of the header to qend.
        mbuf_write_mem(r, q + 12, qend - 12);
        if (answer) {
            // The two top bits mark a compression pointer and the rest is the offset, 12, where
            // the copied question starts.
            mbuf_write_u16(r, htons(0xc00c)); // the question's name
            mbuf_write_u16(r, htons(1));      // A
            mbuf_write_u16(r, htons(1));      // IN
            mbuf_write_u32(r, htonl(60));
            mbuf_write_u16(r, htons(4));
            mbuf_write_u32(r, htonl(0x7f000001));
        }
        // Writing left the position at the end of the buffer, and udp_send sends from the position
        // onwards.
        r->pos = 0;
        // There is room for one answer. While it is held, a further query is answered at once.
        // Ownership of r moves to held_, so this path returns without freeing it.
        if (d->hold && !d->held_) {
            d->held_ = r;
            d->held_src_ = *src;
            return;
        }
        udp_send(d->us_, src, r);
        mem_deref(r);
    }

    bool knows_;
    struct mbuf* held_ = nullptr;
    struct sa held_src_
    {
    };
    struct udp_sock* us_ = nullptr;
    struct sa local_
    {
    };
    int err_ = 0;
};

// One call of the establish handler. The offer is taken inside the handler, because a later one
// could not show what the call would have sent at that time.
struct Estab
{
    int err;
    std::string sdp; // the local SDP offer at that moment
};

// The test framework runs SetUpTestSuite before it constructs the first fixture, so the library is
// already up when stun_ opens its socket as a member.
class StunNat : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { lib_ = new ReLibrary; }
    static void TearDownTestSuite()
    {
        delete lib_;
        lib_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(lib_->Error(), 0);
        ASSERT_EQ(stun_.Error(), 0);
        // Registers the module under "stun"; the lookup below depends on it, and TearDown checks
        // that close() takes the entry away again.
        ASSERT_EQ(exports_stun.init(), 0);
        mnat_ = medianat_find("stun");
        ASSERT_NE(mnat_, nullptr);
        // This client has no name server, which is enough while the STUN host is a literal
        // address. Tests that look up a name put their own client in its place.
        ASSERT_EQ(dnsc_alloc(&dnsc_, nullptr, nullptr, 0), 0);
        struct config cfg;
        conf_defaults(&cfg);
        avt_ = cfg.avt;
        struct sa laddr;
        sa_set_str(&laddr, "127.0.0.1", 0);
        ASSERT_EQ(sdp_session_alloc(&sess_, &laddr), 0);
    }

    void TearDown() override
    {
        // The timing outlives a test, so it is put back here, where it also happens after a failed
        // assertion.
        stunnat_timing_set(STUN_DEFAULT_RTO, STUN_DEFAULT_RC);
        // Released in the reverse order of creation, and all before the module closes. Pointers
        // that a test never filled are null, which mem_deref accepts.
        mem_deref(s_);
        mem_deref(ms_);
        mem_deref(sess_);
        mem_deref(dnsc_);
        exports_stun.close();
        EXPECT_EQ(medianat_find("stun"), nullptr);
    }

    // A negative port stands for the responder's own port. Tests of name lookup pass a host name
    // and a port instead.
    int Session(const char* host = "127.0.0.1", int port = -1)
    {
        return medianat_sess_alloc(&ms_, mnat_, dnsc_, host,
                                   port < 0 ? stun_.Port() : static_cast<uint16_t>(port), "user",
                                   "pass", sess_, true, OnEstab, this);
    }

    // Needs Session() first, because the stream is given ms_ to ask for its public addresses. The
    // PCMU format with payload type 0 is what puts "RTP/AVP 0" on the media line.
    int Stream()
    {
        int err = stream_alloc(&s_, &avt_, nullptr, AF_INET, nullptr, sess_, "audio", 0, mnat_, ms_,
                               nullptr, nullptr, nullptr);
        if (!err)
            err = sdp_format_add(nullptr, stream_sdpmedia(s_), false, "0", "PCMU", 8000, 1, nullptr,
                                 nullptr, nullptr, false, nullptr);
        return err;
    }

    std::string Offer() const
    {
        struct mbuf* mb = nullptr;
        if (sdp_encode(&mb, sess_, true))
            return "";
        // The buffer has no terminating zero, so the length is passed along.
        std::string text((const char*)mb->buf, mb->end);
        mem_deref(mb);
        return text;
    }

    // The tests expect the RTCP socket one port above this one.
    uint16_t RtpPort() const { return sa_port(rtp_local(stream_rtp_sock(s_))); }

    static void OnEstab(int err, uint16_t, const char*, void* arg)
    {
        auto* t = static_cast<StunNat*>(arg);
        // Appends instead of overwriting, so a second report would show up as a second entry.
        t->estab_.push_back({err, t->Offer()});
    }

    static ReLibrary* lib_;
    StunResponder stun_;
    const struct mnat* mnat_ = nullptr;
    struct dnsc* dnsc_ = nullptr;
    struct config_avt avt_
    {
    };
    struct sdp_session* sess_ = nullptr;
    struct mnat_sess* ms_ = nullptr;
    struct stream* s_ = nullptr;
    std::vector<Estab> estab_;
};
ReLibrary* StunNat::lib_ = nullptr;

TEST_F(StunNat, OfferCarriesThePublicRtpAndRtcpAddresses)
{
    ASSERT_EQ(Session(), 0);
    ASSERT_EQ(Stream(), 0);
    ASSERT_TRUE(ReLoopRunUntil([&] { return !estab_.empty(); }, 3000));
    // Time for a repeated report or request to turn up before the counts are checked.
    ReLoopRun(50);
    ASSERT_EQ(estab_.size(), 1u);
    EXPECT_EQ(estab_[0].err, 0);

    // Both sockets asked, and by the time the call hears of it both
    // public addresses stand in the SDP.
    EXPECT_EQ(stun_.requests[RtpPort()], 1);
    EXPECT_EQ(stun_.requests[RtpPort() + 1], 1);
    const std::string& sdp = estab_[0].sdp;
    EXPECT_NE(sdp.find("m=audio " + std::to_string(RtpPort() + kPortShift) + " RTP/AVP 0\r\n"),
              std::string::npos)
        << sdp;
    EXPECT_NE(sdp.find(std::string("c=IN IP4 ") + kPublicIp + "\r\n"), std::string::npos) << sdp;
    EXPECT_NE(sdp.find("a=rtcp:" + std::to_string(RtpPort() + 1 + kPortShift) + " IN IP4 " +
                       kPublicIp + "\r\n"),
              std::string::npos)
        << sdp;
    // The space after the port keeps the match whole: 4000 must not be found inside 40001.
    EXPECT_EQ(sdp.find("m=audio " + std::to_string(RtpPort()) + " "), std::string::npos) << sdp;
}

TEST_F(StunNat, EstablishedWaitsForTheRtcpAddress)
{
    ASSERT_EQ(Session(), 0);
    ASSERT_EQ(Stream(), 0);
    // The port is known only once the stream exists. The loop has not turned yet, so even the
    // first RTCP request meets silence.
    stun_.silent_port = RtpPort() + 1;
    ASSERT_TRUE(ReLoopRunUntil([&] { return stun_.requests[RtpPort()] > 0; }, 3000));
    // Long enough for the RTP answer to arrive, yet well short of the default STUN timeout, so the
    // session is still waiting and has not failed.
    ReLoopRun(300);
    EXPECT_TRUE(estab_.empty());
    // The RTP address is in the SDP already.
    EXPECT_NE(Offer().find("m=audio " + std::to_string(RtpPort() + kPortShift) + " "),
              std::string::npos);
}

TEST_F(StunNat, WithoutRtcpOnlyTheRtpSocketAsks)
{
    // Has to come before Stream(), which hands avt_ to the new stream.
    avt_.rtcp_enable = false;
    ASSERT_EQ(Session(), 0);
    ASSERT_EQ(Stream(), 0);
    ASSERT_TRUE(ReLoopRunUntil([&] { return !estab_.empty(); }, 3000));
    EXPECT_EQ(estab_[0].err, 0);
    // count() is used because operator[] would add an entry for the port it asks about.
    EXPECT_EQ(stun_.requests.count(RtpPort() + 1), 0u);
    EXPECT_EQ(estab_[0].sdp.find("a=rtcp:"), std::string::npos) << estab_[0].sdp;
}

TEST_F(StunNat, EveryMediaLineIsWaitedFor)
{
    ASSERT_EQ(Session(), 0);
    ASSERT_EQ(Stream(), 0);
    struct stream* video = nullptr;
    ASSERT_EQ(stream_alloc(&video, &avt_, nullptr, AF_INET, nullptr, sess_, "video", 0, mnat_, ms_,
                           nullptr, nullptr, nullptr),
              0);
    const uint16_t vport = sa_port(rtp_local(stream_rtp_sock(video)));
    // The audio line gets both answers and the video line its RTP answer, so one missing address
    // out of four holds back the report.
    stun_.silent_port = vport + 1;
    ASSERT_TRUE(ReLoopRunUntil([&] { return stun_.requests[vport + 1] > 0; }, 3000));
    ReLoopRun(300);
    EXPECT_TRUE(estab_.empty()); // the second line still lacks its RTCP address
    mem_deref(video);
}

TEST_F(StunNat, SilentServerReachesTheCall)
{
    // A first interval of 20 ms and two tries. With the default timing the failure would come long
    // after the 5 s wait below.
    stunnat_timing_set(20, 2);
    ASSERT_EQ(Session(), 0);
    ASSERT_EQ(Stream(), 0);
    stun_.silent_port = RtpPort();
    ASSERT_TRUE(ReLoopRunUntil([&] { return !estab_.empty(); }, 5000));
    // The RTCP request is answered in this test, so one socket without an answer is enough to fail
    // the session.
    EXPECT_EQ(estab_[0].err, ETIMEDOUT);
    EXPECT_EQ(estab_[0].sdp.find("m=audio " + std::to_string(RtpPort() + kPortShift)),
              std::string::npos);
}

TEST_F(StunNat, ServerFoundAfterTheMediaStartsThem)
{
    DnsResponder dns(true);
    ASSERT_EQ(dns.Error(), 0);
    mem_deref(dnsc_);
    struct sa ns;
    sa_set_str(&ns, "127.0.0.1", dns.Port());
    ASSERT_EQ(dnsc_alloc(&dnsc_, nullptr, &ns, 1), 0);

    // Set before the session starts the lookup, so the first answer is caught.
    dns.hold = true;
    ASSERT_EQ(Session("stun.example", static_cast<int>(stun_.Port())), 0);
    ASSERT_EQ(Stream(), 0);
    // Nothing can go out before the server is known.
    ASSERT_TRUE(ReLoopRunUntil([&] { return dns.queries > 0; }, 3000));
    ReLoopRun(100);
    EXPECT_TRUE(stun_.requests.empty());
    EXPECT_TRUE(estab_.empty());
    dns.Release();
    ASSERT_TRUE(ReLoopRunUntil([&] { return !estab_.empty(); }, 3000));
    EXPECT_EQ(estab_[0].err, 0);
    // Media that waited for the server sends one request per socket, with no repeats left over
    // from the wait.
    EXPECT_EQ(stun_.requests[RtpPort()], 1);
    EXPECT_EQ(stun_.requests[RtpPort() + 1], 1);
    EXPECT_NE(estab_[0].sdp.find("m=audio " + std::to_string(RtpPort() + kPortShift) + " "),
              std::string::npos)
        << estab_[0].sdp;
}

TEST_F(StunNat, UnknownServerNameReachesTheCall)
{
    DnsResponder dns(false); // knows no name
    ASSERT_EQ(dns.Error(), 0);
    mem_deref(dnsc_);
    struct sa ns;
    sa_set_str(&ns, "127.0.0.1", dns.Port());
    ASSERT_EQ(dnsc_alloc(&dnsc_, nullptr, &ns, 1), 0);

    // The call succeeds because the lookup has only begun; the failure arrives later through the
    // handler.
    ASSERT_EQ(Session("stun.example", 3478), 0);
    ASSERT_EQ(Stream(), 0);
    ASSERT_TRUE(ReLoopRunUntil([&] { return !estab_.empty(); }, 5000));
    EXPECT_NE(estab_[0].err, 0);
    EXPECT_TRUE(stun_.requests.empty());
}

TEST_F(StunNat, NoNameServerFailsTheSession)
{
    // Without any name server the discovery cannot even start.
    EXPECT_NE(Session("stun.invalid", 3478), 0);
    EXPECT_EQ(ms_, nullptr);
    EXPECT_TRUE(estab_.empty());
}

TEST_F(StunNat, SessionAndMediaCheckTheirArguments)
{
    EXPECT_EQ(medianat_sess_alloc(nullptr, mnat_, dnsc_, "127.0.0.1", 1, nullptr, nullptr, sess_,
                                  true, OnEstab, this),
              EINVAL);
    EXPECT_EQ(medianat_sess_alloc(&ms_, mnat_, nullptr, "127.0.0.1", 1, nullptr, nullptr, sess_,
                                  true, OnEstab, this),
              EINVAL);
    EXPECT_EQ(medianat_sess_alloc(&ms_, mnat_, dnsc_, nullptr, 1, nullptr, nullptr, sess_, true,
                                  OnEstab, this),
              EINVAL);
    EXPECT_EQ(medianat_sess_alloc(&ms_, mnat_, dnsc_, "127.0.0.1", 1, nullptr, nullptr, nullptr,
                                  true, OnEstab, this),
              EINVAL);
    EXPECT_EQ(medianat_sess_alloc(&ms_, mnat_, dnsc_, "127.0.0.1", 1, nullptr, nullptr, sess_, true,
                                  nullptr, this),
              EINVAL);
    EXPECT_EQ(ms_, nullptr);
    EXPECT_EQ(medianat_sess_alloc(&ms_, nullptr, dnsc_, "127.0.0.1", 1, nullptr, nullptr, sess_,
                                  true, OnEstab, this),
              EINVAL);

    // With a valid session, the media call below is refused for its missing SDP media line and not
    // for the session.
    ASSERT_EQ(Session(), 0);
    struct mnat_media* mm = nullptr;
    EXPECT_EQ(medianat_media_alloc(&mm, mnat_, ms_, IPPROTO_UDP, nullptr, nullptr, nullptr),
              EINVAL);
    EXPECT_EQ(medianat_media_alloc(&mm, mnat_, nullptr, IPPROTO_UDP, nullptr, nullptr, nullptr),
              EINVAL);
    EXPECT_EQ(mm, nullptr);
}

TEST_F(StunNat, SessionMayGoBeforeItsMedia)
{
    ASSERT_EQ(Session(), 0);
    ASSERT_EQ(Stream(), 0);
    // Takes the null that mem_deref returns, so TearDown does not release the session again. The
    // stream stays alive with its requests under way.
    ms_ = static_cast<struct mnat_sess*>(mem_deref(ms_));
    // Answers that still arrive find no session to report to.
    ReLoopRun(200);
    EXPECT_TRUE(estab_.empty());
}

TEST(MediaNatRegistry, FindsByNameWithoutCaseAndKeepsOrder)
{
    ReLibrary lib;
    // Lambdas without captures convert to the plain function pointers that the registry takes.
    auto sessh = [](struct mnat_sess**, struct dnsc*, const char*, uint16_t, const char*,
                    const char*, struct sdp_session*, bool, mnat_estab_h*, void*) { return 0; };
    auto mediah = [](struct mnat_media**, struct mnat_sess*, int, void*, void*, struct sdp_media*) {
        return 0;
    };
    struct mnat* a = nullptr;
    struct mnat* b = nullptr;
    EngPrintCapture log;
    ASSERT_EQ(medianat_register(&a, "Alpha", sessh, mediah, nullptr), 0);
    ASSERT_EQ(medianat_register(&b, "alpha", sessh, mediah, nullptr), 0);
    EXPECT_EQ(log.Count("medianat: Alpha\n"), 1u);
    EXPECT_EQ(medianat_find("ALPHA"), a); // the first of that name
    EXPECT_STREQ(medianat_name(medianat_find("alpha")), "Alpha");
    EXPECT_EQ(medianat_find("beta"), nullptr);
    EXPECT_EQ(medianat_update(a, nullptr), 0); // no update function
    // Releasing an entry also takes it out of the registry, which uncovers the second one of the
    // same name.
    mem_deref(a);
    EXPECT_EQ(medianat_find("alpha"), b);
    mem_deref(b);
    EXPECT_EQ(medianat_find("alpha"), nullptr);
    EXPECT_EQ(medianat_register(&a, "x", nullptr, mediah, nullptr), EINVAL);
    EXPECT_EQ(mediaenc_find("srtp"), nullptr);
}

} // namespace
