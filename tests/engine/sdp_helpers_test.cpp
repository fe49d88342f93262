/*
 * Checks the helpers that narrow a multipart body to its SDP part, tell whether a media line has
 * usable remote media, and build a media line aimed at a known peer. The suites derive from one
 * fixture that keeps a ReLibrary alive while their tests run. Table tests put raw text into an
 * mbuf, rewind it, run the decoder, and then compare either the buffer's window or the state of
 * the media line with the expected values. Plain tests cover bare line feeds, missing arguments
 * and the peer's line.
 */
#include "engine/ua/sdp_util.h"
#include "tests/support/ReLoop.h"

#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <re.h>
}

namespace {

// Googletest runs these hooks once per suite, and the derived suites inherit them. Suites run one
// after another, so the shared pointer is filled and cleared in turn and holds one library at a
// time.
class SdpHelpers : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { lib_ = new ReLibrary; }
    static void TearDownTestSuite()
    {
        delete lib_;
        lib_ = nullptr;
    }
    static ReLibrary* lib_;
};
ReLibrary* SdpHelpers::lib_ = nullptr;

struct MultipartCase
{
    const char* name;
    const char* ctype;
    const char* body;
    // Return value of the decoder. Finding no SDP part is no error: it gives 0 and an untouched
    // buffer, while a content type that cannot be used gives EBADMSG.
    int err;
    // Expected text between the buffer's position and end afterwards;
    // nullptr: the buffer is left as it was.
    const char* sdp;
};

const char kSdpA[] = "v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\n"
                     "t=0 0\r\nm=audio 4000 RTP/AVP 0\r\n";
const char kSdpB[] = "v=0\r\no=- 2 2 IN IP4 10.0.0.2\r\ns=-\r\nc=IN IP4 10.0.0.2\r\n"
                     "t=0 0\r\nm=audio 5000 RTP/AVP 8\r\n";

// Builds one part: delimiter line, type, blank line, content. The last CRLF belongs to the
// delimiter that follows, not to the content, so an SDP body that ends in its own CRLF must come
// back with exactly that one.
std::string Part(const char* bnd, const char* type, const char* content)
{
    return std::string("--") + bnd + "\r\nContent-Type: " + type + "\r\n\r\n" + content + "\r\n";
}

// Names the case in the test's name.
void PrintTo(const MultipartCase& c, std::ostream* os)
{
    *os << c.name;
}

class Multipart : public SdpHelpers, public ::testing::WithParamInterface<MultipartCase>
{
};

TEST_P(Multipart, NarrowsToTheSdpPart)
{
    const MultipartCase& c = GetParam();
    struct pl ctype;
    // A pl is only a pointer and a length into the case's string, which has to stay in place
    // during the call.
    pl_set_str(&ctype, c.ctype);
    struct mbuf* mb = mbuf_alloc(1024);
    ASSERT_NE(mb, nullptr);
    mbuf_write_str(mb, c.body);
    // Writing left the position at the end; without the rewind the decoder would see no bytes.
    mb->pos = 0;
    const size_t end = mb->end;

    EXPECT_EQ(sdp_decode_multipart(&ctype, mb), c.err);
    if (c.sdp) {
        // The result is a window from pos to end inside the same buffer. It has no terminating
        // zero, so the string is built with an explicit length.
        EXPECT_EQ(std::string((const char*)mbuf_buf(mb), mbuf_get_left(mb)), c.sdp);
    } else {
        EXPECT_EQ(mb->pos, 0u);
        EXPECT_EQ(mb->end, end);
    }
    mem_deref(mb);
}

// The case table keeps c_str() pointers into this string and the ones below, so they need static
// storage and must not change. The preamble stands before the first delimiter and belongs to no
// part.
const std::string kTextAndSdp = "preamble\r\n" + Part("b1", "text/plain", "hello") +
                                Part("b1", "application/sdp", kSdpA) + "--b1--\r\n";
// Both parts qualify and the later one wins: the expected text is kSdpB with port 5000, not kSdpA
// with port 4000.
const std::string kTwoSdp =
    Part("b2", "application/sdp", kSdpA) + Part("b2", "application/sdp", kSdpB) + "--b2--\r\n";
// The text part comes last and has the SDP type in its content. Matching the type outside the part
// headers would pick that part instead of kSdpA.
const std::string kSdpFirst = Part("b3", "application/sdp", kSdpA) +
                              Part("b3", "text/plain", "application/sdp in a body") + "--b3--\r\n";
const std::string kNoSdp =
    Part("b4", "text/plain", "one") + Part("b4", "text/html", "two") + "--b4--\r\n";
// The boundary itself contains equal signs, so the content type has to quote it. The quotes are
// not part of the delimiter lines.
const std::string kQuoted = Part("=_x=", "application/sdp", kSdpB) + "--=_x=--\r\n";
// kSdpA ends in CRLF and one more line feed precedes the closing delimiter. Only that single line
// feed is cut off; the CRLF stays in the result.
const std::string kLfOnly =
    "--b5\nContent-Type: application/sdp\n\n" + std::string(kSdpA) + "\n--b5--\n";
// The last part is not closed by a delimiter: it is no part.
const std::string kUnclosed =
    Part("b6", "application/sdp", kSdpA) + "--b6\r\nContent-Type: application/sdp\r\n\r\n" + kSdpB;

// The content types also vary the blanks after the semicolon: none, one or two. A well-formed type
// whose boundary does not occur in the body, such as zz, gives 0 and leaves the buffer alone.
// Another type, a missing boundary key or an empty boundary is refused with EBADMSG.
INSTANTIATE_TEST_SUITE_P(
    Table, Multipart,
    ::testing::Values(MultipartCase{"TextThenSdp", "multipart/mixed;boundary=b1",
                                    kTextAndSdp.c_str(), 0, kSdpA},
                      MultipartCase{"TwoSdpTakesSecond", "multipart/mixed; boundary=b2",
                                    kTwoSdp.c_str(), 0, kSdpB},
                      MultipartCase{"SdpInBodyOfTextPartIgnored", "multipart/mixed;  boundary=b3",
                                    kSdpFirst.c_str(), 0, kSdpA},
                      MultipartCase{"NoSdpPartLeavesBody", "multipart/mixed;boundary=b4",
                                    kNoSdp.c_str(), 0, nullptr},
                      MultipartCase{"QuotedBoundary", "multipart/mixed; boundary=\"=_x=\"",
                                    kQuoted.c_str(), 0, kSdpB},
                      MultipartCase{"UnclosedPartIsNoPart", "multipart/mixed;boundary=b6",
                                    kUnclosed.c_str(), 0, kSdpA},
                      MultipartCase{"OtherBoundaryFindsNothing", "multipart/mixed;boundary=zz",
                                    kTextAndSdp.c_str(), 0, nullptr},
                      MultipartCase{"NotMixed", "multipart/alternative;boundary=b1",
                                    kTextAndSdp.c_str(), EBADMSG, nullptr},
                      MultipartCase{"PlainSdp", "application/sdp", kSdpA, EBADMSG, nullptr},
                      MultipartCase{"NoBoundaryKey", "multipart/mixed; charset=b1",
                                    kTextAndSdp.c_str(), EBADMSG, nullptr},
                      MultipartCase{"EmptyBoundary", "multipart/mixed;boundary=",
                                    kTextAndSdp.c_str(), EBADMSG, nullptr}),
    [](const ::testing::TestParamInfo<MultipartCase>& i) { return std::string(i.param.name); });

TEST_F(SdpHelpers, MultipartWithLineFeedsOnly)
{
    // Bare LF line ends: the part still ends before the line end that
    // precedes the closing delimiter.
    struct pl ctype;
    // A tab before the parameter has to be skipped like a space.
    pl_set_str(&ctype, "multipart/mixed;\tboundary=b5");
    struct mbuf* mb = mbuf_alloc(512);
    mbuf_write_str(mb, kLfOnly.c_str());
    mb->pos = 0;
    ASSERT_EQ(sdp_decode_multipart(&ctype, mb), 0);
    EXPECT_EQ(std::string((const char*)mbuf_buf(mb), mbuf_get_left(mb)), kSdpA);
    mem_deref(mb);
}

TEST_F(SdpHelpers, MultipartRejectsMissingArguments)
{
    struct pl ctype;
    pl_set_str(&ctype, "multipart/mixed;boundary=b1");
    struct mbuf* mb = mbuf_alloc(16);
    EXPECT_EQ(sdp_decode_multipart(nullptr, mb), EINVAL);
    EXPECT_EQ(sdp_decode_multipart(&ctype, nullptr), EINVAL);
    mem_deref(mb);
}

// A local audio line offering PCMU, then the peer's description decoded.
struct HasMediaCase
{
    const char* name;
    const char* remote_m; // nullptr: nothing received from the peer
    bool has_media;
};

void PrintTo(const HasMediaCase& c, std::ostream* os)
{
    *os << c.name;
}

class HasMedia : public SdpHelpers, public ::testing::WithParamInterface<HasMediaCase>
{
};

// Sets up the local side first, since the received description is matched against the lines and
// formats already in the session.
TEST_P(HasMedia, NeedsARemoteFormatAndPort)
{
    const HasMediaCase& c = GetParam();
    struct sa laddr;
    sa_set_str(&laddr, "127.0.0.1", 0);
    struct sdp_session* sess = nullptr;
    struct sdp_media* m = nullptr;
    ASSERT_EQ(sdp_session_alloc(&sess, &laddr), 0);
    ASSERT_EQ(sdp_media_add(&m, sess, "audio", 4000, "RTP/AVP"), 0);
    // Payload type 0 is the one local format, so a remote line offering only 8 has nothing in
    // common with it.
    ASSERT_EQ(sdp_format_add(nullptr, m, false, "0", "PCMU", 8000, 1, nullptr, nullptr, nullptr,
                             false, nullptr),
              0);
    if (c.remote_m) {
        struct mbuf* mb = mbuf_alloc(512);
        mbuf_printf(mb,
                    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n"
                    "t=0 0\r\n%s\r\n",
                    c.remote_m);
        mb->pos = 0;
        // The last argument marks the text as an offer from the peer.
        ASSERT_EQ(sdp_decode(sess, mb, true), 0);
        mem_deref(mb);
    }
    EXPECT_EQ(sdp_media_has_media(m), c.has_media);
    // The session owns the media line, so m gets no release of its own and must not be used after
    // this.
    mem_deref(sess);
}

// Remote media needs both conditions at once: 5004 with format 0 passes, port 0 fails despite the
// common format, and 5004 with format 8 fails despite the port.
INSTANTIATE_TEST_SUITE_P(
    Table, HasMedia,
    ::testing::Values(HasMediaCase{"NothingReceived", nullptr, false},
                      HasMediaCase{"FormatAndPort", "m=audio 5004 RTP/AVP 0", true},
                      HasMediaCase{"PortZero", "m=audio 0 RTP/AVP 0", false},
                      HasMediaCase{"NoCommonFormat", "m=audio 5004 RTP/AVP 8", false}),
    [](const ::testing::TestParamInfo<HasMediaCase>& i) { return std::string(i.param.name); });

TEST_F(SdpHelpers, HasMediaWithoutLineIsFalse)
{
    EXPECT_FALSE(sdp_media_has_media(nullptr));
}

TEST_F(SdpHelpers, PeerMediaLineAimsAtThePeer)
{
    struct sa peer;
    ASSERT_EQ(sa_set_str(&peer, "127.0.0.1", 5678), 0);
    struct sdp_peer_media* pm = nullptr;
    ASSERT_EQ(sdp_peer_media_alloc(&pm, "audio", &peer), 0);
    struct sdp_media* m = sdp_peer_media_line(pm);
    ASSERT_NE(m, nullptr);
    // SA_ALL compares the port as well as the address, so 5678 must have been taken over too.
    EXPECT_TRUE(sa_cmp(sdp_media_raddr(m), &peer, SA_ALL));
    EXPECT_EQ(sdp_media_ldir(m), SDP_SENDRECV);
    EXPECT_EQ(sdp_media_rdir(m), SDP_SENDRECV);
    EXPECT_STREQ(sdp_media_name(m), "audio");
    // Only the peer object is released here; the line obtained from it is not used afterwards.
    mem_deref(pm);
}

// Each call spoils one argument and keeps the others valid, so every check is tested alone. A port
// of zero counts as an incomplete address. The output pointer stays null, which leaves nothing to
// release.
TEST_F(SdpHelpers, PeerMediaLineNeedsAFullAddress)
{
    struct sa noport;
    sa_set_str(&noport, "127.0.0.1", 0);
    struct sa peer;
    sa_set_str(&peer, "127.0.0.1", 5000);
    struct sdp_peer_media* pm = nullptr;
    EXPECT_EQ(sdp_peer_media_alloc(&pm, "audio", &noport), EINVAL);
    EXPECT_EQ(sdp_peer_media_alloc(&pm, "audio", nullptr), EINVAL);
    EXPECT_EQ(sdp_peer_media_alloc(&pm, nullptr, &peer), EINVAL);
    EXPECT_EQ(sdp_peer_media_alloc(nullptr, "audio", &peer), EINVAL);
    EXPECT_EQ(pm, nullptr);
}

} // namespace
