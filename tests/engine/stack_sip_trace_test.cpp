/*
 * Checks what the SIP trace prints: its time stamp, the exact text of each message, the split of
 * long ones and the switch that turns it on and off. A fixed clock makes the stamp known
 * beforehand. The loopback tests run a libre SIP stack in this process, let a peer send to it, and
 * compare the captured prints with the bytes the peer reports or counts. The clock and the NOTIFY
 * handlers are shared by the whole process, so the fixtures set them before a test and reset them
 * after it.
 */
#include "config/Log.h"
#include "engine/sip_trace.h"
#include "engine/ua/notify_table.h"
#include "tests/support/FreePort.h"
#include "tests/support/LoopbackSipStack.h"
#include "tests/support/NotifyPeerRun.h"
#include "tests/support/PrintCapture.h"
#include "tests/support/ReLoop.h"
#include "tests/support/UdpPeer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct timespec fixedNow;
void fixedClock(struct timespec* now)
{
    *now = fixedNow;
}

// Goes from local time to seconds with mktime, so the expected texts hold in any time zone.
void setLocalTime(int h, int m, int s, long ms)
{
    struct tm t
    {
    };
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 15;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    // Leaves it to mktime to find out whether daylight saving applies; a wrong guess here would
    // shift the hour.
    t.tm_isdst = -1;
    fixedNow.tv_sec = mktime(&t);
    // For 999 ms this gives 999000999 ns, still less than a second, so the stamp must read .999
    // and not roll over.
    fixedNow.tv_nsec = ms * 1000000L + 999; // below a millisecond: cut, not rounded
}

class TraceClock : public ::testing::Test
{
  protected:
    void SetUp() override { eng_sip_trace_clock_set(fixedClock); }
    void TearDown() override { eng_sip_trace_clock_set(nullptr); }
};

TEST_F(TraceClock, TimeStampIsLocalTimeWithMilliseconds)
{
    struct Case
    {
        int h, m, s;
        long ms;
        const char* text;
    } cases[] = {
        {9, 5, 3, 7, "09:05:03.007"},
        {0, 0, 0, 0, "00:00:00.000"},
        {23, 59, 59, 999, "23:59:59.999"},
        {12, 30, 1, 120, "12:30:01.120"},
    };
    for (const Case& c : cases) {
        setLocalTime(c.h, c.m, c.s, c.ms);
        char buf[128];
        EXPECT_STREQ(c.text, eng_sip_trace_timestamp(buf, sizeof(buf)));
    }
}

TEST_F(TraceClock, SmallBufferEndsWithNul)
{
    setLocalTime(9, 5, 3, 7);
    char buf[6];
    // The fill makes a missing NUL visible: six bytes hold "09:05" and its end.
    memset(buf, 'X', sizeof(buf));
    EXPECT_EQ(buf, eng_sip_trace_timestamp(buf, sizeof(buf)));
    EXPECT_STREQ("09:05", buf);
}

int answer(struct sip* sip, const struct sip_msg* msg)
{
    sip_reply(sip, msg, 200, "OK");
    return 0;
}

// Runs notify_peer.pl with the cases against the stack; the parsed replies.
std::map<int, NotifyPeerCase> runPeer(LoopbackSipStack& stack, unsigned short peerPort,
                                      const std::vector<std::string>& cases, Process& peer)
{
    std::vector<std::string> argv = {"perl",   PeerScript("notify_peer.pl"),
                                     "--port", std::to_string(peerPort),
                                     "--ua",   stack.hostPort(),
                                     "--"};
    argv.insert(argv.end(), cases.begin(), cases.end());
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has one to
    // return.
    EXPECT_TRUE(peer.Start(argv)) << peer.Error();
    // libre handles messages only while its loop runs, so the stack runs until the peer is gone,
    // and the exit code is read after that.
    EXPECT_TRUE(stack.RunUntilExit(peer)) << peer.Output();
    EXPECT_EQ(0, peer.Wait(10000)) << peer.Output();
    return ParseNotifyPeerOutput(peer.Output());
}

// Every trace in these tests carries the fixed clock's stamp.
const char kStamp[] = "[09:05:03.007] ";

std::string Head(const char* direction, unsigned short port)
{
    return std::string(kStamp) + direction + " 127.0.0.1:" + std::to_string(port) + ":\n";
}

// The prints of one traced message: the one that starts with head and holds
// mark, and those after it up to the next trace.
std::vector<std::string> TraceOf(const PrintCapture& capture, const std::string& head,
                                 const std::string& mark)
{
    std::vector<std::string> parts;
    for (const std::string& t : capture.Texts()) {
        // Only the first print of a trace carries the stamp, so the next stamp ends the one being
        // collected.
        const bool start = t.rfind(kStamp, 0) == 0;
        if (!parts.empty() && start)
            break;
        // The mark is looked for in the first print alone; later ones are taken as they come. No
        // match gives an empty list.
        if (!parts.empty() || (start && t.rfind(head, 0) == 0 && t.find(mark) != std::string::npos))
            parts.push_back(t);
    }
    return parts;
}

// "message-summary" is the one event with a handler here, so other events are refused. The table
// is cleared first to drop what earlier tests may have left.
class SipTraceLoopback : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setLocalTime(9, 5, 3, 7);
        eng_sip_trace_clock_set(fixedClock);
        sipevent_notify_handlers_clear();
        ASSERT_EQ(0, sipevent_notify_handler_add("message-summary", answer));
    }
    void TearDown() override
    {
        sipevent_notify_handlers_clear();
        eng_sip_trace_clock_set(nullptr);
    }
};

// Switching without a stack changes nothing: a stack made with the trace
// off stays silent.
TEST_F(SipTraceLoopback, SwitchWithoutStackDoesNothing)
{
    PrintCapture capture;
    LoopbackSipStack stack(false);
    ASSERT_TRUE(stack.ok()) << stack.error();
    eng_sip_trace_set(nullptr, true);
    eng_sip_trace_attach(nullptr, true);
    Process peer;
    std::map<int, NotifyPeerCase> got =
        runPeer(stack, FreeLoopbackPort(SOCK_DGRAM), {"message-summary|-|0"}, peer);
    ASSERT_EQ(200, got[1].code);
    EXPECT_FALSE(capture.Contains(" RX from ")) << capture.All();
    EXPECT_FALSE(capture.Contains(" TX to ")) << capture.All();
}

TEST_F(SipTraceLoopback, EveryMessageInAndOutIsOneExactTraceLine)
{
    PrintCapture capture;
    LoopbackSipStack stack(true);
    ASSERT_TRUE(stack.ok()) << stack.error();
    unsigned short peerPort = FreeLoopbackPort(SOCK_DGRAM);
    Process peer;
    // One NOTIFY is accepted and one is refused, as a refusal has to be traced in full too.
    std::map<int, NotifyPeerCase> got =
        runPeer(stack, peerPort, {"message-summary|-|30", "nobody|-|0"}, peer);
    ASSERT_EQ(200, got[1].code);
    ASSERT_EQ(400, got[2].code);

    // Just the trace, in order: RX 1, TX 1, RX 2, TX 2.
    std::vector<std::string> lines;
    for (const std::string& t : capture.Texts()) {
        if (t.find(" RX from ") != std::string::npos || t.find(" TX to ") != std::string::npos)
            lines.push_back(t);
    }
    ASSERT_EQ(4u, lines.size()) << capture.All();
    const std::string expected[4][2] = {{Head("RX from", peerPort), got[1].sent},
                                        {Head("TX to", peerPort), got[1].reply},
                                        {Head("RX from", peerPort), got[2].sent},
                                        {Head("TX to", peerPort), got[2].reply}};
    for (size_t i = 0; i < 4; i++) {
        // The bytes as they went over the wire, then one line end.
        EXPECT_EQ(expected[i][0] + expected[i][1] + "\n", lines[i]) << i;
    }
}

// A message longer than the log keeps of one print is traced in several
// prints of whole lines, each within the limit and ending with its line
// end; a single line too long for one print keeps its start.
TEST_F(SipTraceLoopback, LongMessageIsTracedInWholeLines)
{
    PrintCapture capture;
    LoopbackSipStack stack(true);
    ASSERT_TRUE(stack.ok()) << stack.error();
    const unsigned short peerPort = FreeLoopbackPort(SOCK_DGRAM);
    Process peer;
    // Case 2 ends in 5000 'x' without a line end, so it has one line that no print can hold.
    std::map<int, NotifyPeerCase> got =
        runPeer(stack, peerPort, {"message-summary|-|5000|80", "message-summary|-|5000"}, peer);
    ASSERT_EQ(200, got[1].code);
    ASSERT_EQ(200, got[2].code);

    const std::string head = Head("RX from", peerPort);
    // The line end counts towards kMaxLine: kMaxLine - 1 characters and the line end make the
    // longest print.
    const std::string lineCut = std::string(CLog::kMaxLine - 1, 'x') + "\n";
    // Case 1 comes back whole with one added line end. In case 2 all but the last 5000 bytes is
    // kept, and lineCut, which brings its own line end, stands for the rest.
    const struct
    {
        int n;
        std::string traced;
    } cases[] = {
        {1, head + got[1].sent + "\n"},
        {2, head + got[2].sent.substr(0, got[2].sent.size() - 5000) + lineCut},
    };
    for (const auto& c : cases) {
        // The peer's Call-IDs hold its process id and the case number; the closing @ keeps case 1
        // from matching a case 10.
        const std::string callId =
            "notify-" + std::to_string(peer.Pid()) + "-" + std::to_string(c.n) + "@";
        const std::vector<std::string> parts = TraceOf(capture, head, callId);
        EXPECT_GE(parts.size(), 2u) << c.n << capture.All();
        // Joined again, the prints must give the text with nothing lost or doubled at the seams,
        // and with the head once only.
        std::string joined;
        for (const std::string& part : parts) {
            EXPECT_LE(part.size(), static_cast<size_t>(CLog::kMaxLine)) << c.n;
            EXPECT_EQ('\n', part.back()) << c.n << ": " << part;
            joined += part;
        }
        EXPECT_EQ(c.traced, joined) << c.n;
        // Its short reply is traced as before.
        EXPECT_EQ(1u, TraceOf(capture, Head("TX to", peerPort), callId).size()) << c.n;
    }
}

// One stack goes through off, on and off again, which shows that the switch works on a running
// stack and not just on a new one.
TEST_F(SipTraceLoopback, TraceFollowsItsSwitch)
{
    PrintCapture capture;
    LoopbackSipStack stack(false);
    ASSERT_TRUE(stack.ok()) << stack.error();
    {
        Process peer;
        std::map<int, NotifyPeerCase> got =
            runPeer(stack, FreeLoopbackPort(SOCK_DGRAM), {"message-summary|-|0"}, peer);
        EXPECT_EQ(200, got[1].code);
    }
    EXPECT_FALSE(capture.Contains(" RX from ")) << capture.All();
    EXPECT_FALSE(capture.Contains(" TX to ")) << capture.All();

    eng_sip_trace_set(stack.sip(), true);
    {
        Process peer;
        std::map<int, NotifyPeerCase> got =
            runPeer(stack, FreeLoopbackPort(SOCK_DGRAM), {"message-summary|-|0"}, peer);
        EXPECT_EQ(200, got[1].code);
    }
    EXPECT_TRUE(capture.Contains(" RX from ")) << capture.All();
    EXPECT_TRUE(capture.Contains(" TX to ")) << capture.All();

    // Drops the traces of the run with the switch on, which the last check would find otherwise.
    capture.Clear();
    eng_sip_trace_set(stack.sip(), false);
    {
        Process peer;
        std::map<int, NotifyPeerCase> got =
            runPeer(stack, FreeLoopbackPort(SOCK_DGRAM), {"message-summary|-|0"}, peer);
        EXPECT_EQ(200, got[1].code);
    }
    EXPECT_FALSE(capture.Contains(" RX from ")) << capture.All();
}

TEST_F(SipTraceLoopback, UndecodableDatagramIsNotTraced)
{
    PrintCapture capture;
    LoopbackSipStack stack(true);
    ASSERT_TRUE(stack.ok()) << stack.error();

    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(stack.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char garbage[] = "this is no SIP message\r\n\r\n";
    ASSERT_EQ(
        static_cast<ssize_t>(sizeof(garbage) - 1),
        sendto(fd, garbage, sizeof(garbage) - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)));
    close(fd);

    // A NOTIFY after it: once that is answered, the garbage was read too.
    Process peer;
    // The NOTIFY goes to the same UDP socket, whose queue on the loopback keeps the order of
    // arrival.
    std::map<int, NotifyPeerCase> got =
        runPeer(stack, FreeLoopbackPort(SOCK_DGRAM), {"message-summary|-|0"}, peer);
    ASSERT_EQ(200, got[1].code);

    // Only decoded messages are traced (libre reports the decode error
    // itself, on standard error).
    size_t rx = 0;
    for (const std::string& t : capture.Texts()) {
        if (t.find("] RX from ") != std::string::npos) {
            rx++;
            EXPECT_NE(std::string::npos, t.find("NOTIFY sip:")) << t;
        }
    }
    EXPECT_EQ(1u, rx);
}

// Counts prints, not messages: the direction stands only in the first print of a trace, so a split
// message counts once if that print holds part.
size_t tracedWith(const PrintCapture& capture, const char* direction, const std::string& part)
{
    size_t n = 0;
    for (const std::string& t : capture.Texts())
        if (t.find(direction) != std::string::npos && t.find(part) != std::string::npos)
            n++;
    return n;
}

void ignoreResponse(int err, const struct sip_msg* msg, void* arg)
{
    (void)err;
    (void)msg;
    (void)arg;
}

// A peer that never answers: every retransmission of the request is one TX
// line of its own, and a response that no transaction waits for is still
// one RX line.
TEST_F(SipTraceLoopback, RetransmissionsAndStrayResponsesAreTraced)
{
    PrintCapture capture;
    LoopbackSipStack stack(true);
    ASSERT_TRUE(stack.ok()) << stack.error();
    UdpPeer peer;
    ASSERT_TRUE(peer.Ok());

    const std::string uri = "sip:nobody@127.0.0.1:" + std::to_string(peer.Port());
    struct sip_request* req = nullptr;
    // The true asks for a client transaction, which is what resends over UDP. With SIP's usual
    // first interval of 500 ms the copies leave at about 0, 0.5 and 1.5 s.
    ASSERT_EQ(0, sip_requestf(&req, stack.sip(), true, "OPTIONS", uri.c_str(), nullptr, nullptr,
                              nullptr, ignoreResponse, nullptr,
                              "To: <%s>\r\n"
                              "From: <sip:vorn@127.0.0.1>;tag=trace1\r\n"
                              "Call-ID: retransmitted-options@vorn\r\n"
                              "CSeq: 1 OPTIONS\r\n"
                              "Max-Forwards: 70\r\n"
                              "Content-Length: 0\r\n\r\n",
                              uri.c_str()));
    size_t received = 0;
    // Empties the peer's socket and counts by Call-ID, so an unrelated datagram does not spoil the
    // count.
    auto drain = [&] {
        while (auto d = peer.Receive()) {
            if (std::string(d->begin(), d->end()).find("retransmitted-options@vorn") !=
                std::string::npos)
                received++;
        }
    };
    ASSERT_TRUE(ReLoopRunUntil(
        [&] {
            drain();
            return received >= 3;
        },
        20000));
    // A resend may have gone out since the last check. With the loop stopped no more can follow,
    // so after this the count and the trace can be compared.
    drain();
    EXPECT_EQ(received, tracedWith(capture, "] TX to ", "retransmitted-options@vorn"))
        << capture.All();
    mem_deref(req);

    // The branch belongs to no request of this stack, so no transaction claims the response.
    const std::string stray = "SIP/2.0 200 OK\r\n"
                              "Via: SIP/2.0/UDP 127.0.0.1:" +
                              std::to_string(peer.Port()) +
                              ";branch=z9hG4bKnobodyasked\r\n"
                              "From: <sip:someone@127.0.0.1>;tag=a\r\n"
                              "To: <sip:vorn@127.0.0.1>;tag=b\r\n"
                              "Call-ID: stray-response@peer\r\n"
                              "CSeq: 7 OPTIONS\r\n"
                              "Content-Length: 0\r\n\r\n";
    ASSERT_TRUE(peer.SendTo(stack.port(), std::vector<uint8_t>(stray.begin(), stray.end())));
    EXPECT_TRUE(ReLoopRunUntil([&] { return capture.Contains("stray-response@peer"); }, 10000));
    EXPECT_EQ(1u, tracedWith(capture, "] RX from ", "stray-response@peer")) << capture.All();
}

} // namespace
