// Requests outside any dialog with the caller's own text, against a SIPp
// server: provisional then final answers, digest challenges and refusals.

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

#include "engine/ua/custom_req.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/FreePort.h"
#include "tests/support/Sipp.h"
#include "tests/support/UaHarness.h"

namespace {

// One call of the reply handler, kept so that a test can look at it after the loop has run.
struct Report
{
    int err;
    int scode;
    std::string text;
};

// arg is the vector to append to. msg may be null when no answer came, which is recorded as status
// 0 with empty text. The text is copied from the start of the buffer to its end, so it holds the
// whole message and stays readable after the callback returns.
void on_reply(int err, const struct sip_msg* msg, void* arg)
{
    auto* v = static_cast<std::vector<Report>*>(arg);
    Report r{err, msg ? msg->scode : 0, ""};
    if (msg)
        r.text.assign(reinterpret_cast<const char*>(msg->mb->buf), msg->mb->end);
    v->push_back(r);
}

// The search resumes one character after each hit, so overlapping matches count as well: "aa"
// occurs twice in "aaa".
size_t count(const std::string& hay, const std::string& needle)
{
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1))
        n++;
    return n;
}

// Requests are given the address of reports_ as their argument, so the vector has to outlive them.
// For that reason the account is released and the loop run once more in TearDown, while the
// members still exist.
class CustomReq : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ(0, core_.Error()); }
    void TearDown() override
    {
        if (ua_)
            mem_deref(ua_);
        // Gives the stack 50 ms to finish what releasing the account has set off.
        ReLoopRun(50);
    }

    // An account whose registrar is host:port (so that its challenges may
    // be answered), not registering.
    void MakeUa(const std::string& hostport)
    {
        const std::string aor = "<sip:alice@" + hostport + ";transport=udp>;regint=0";
        ASSERT_EQ(0, ua_alloc(&ua_, aor.c_str(), "secret", "alice"));
    }

    // Returns false if fewer than n reports arrive within ms. It stops as soon as n is reached, so
    // tests that expect exactly one report run the loop a little longer before they count.
    bool WaitReports(size_t n, unsigned ms = 10000)
    {
        return ReLoopRunUntil([&] { return reports_.size() >= n; }, ms);
    }

    UaHarness core_;
    struct ua* ua_ = nullptr;
    std::vector<Report> reports_;
};

TEST_F(CustomReq, ProvisionalThenFinalGivesOneReport)
{
    Sipp uas("uas_request_ok.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    MakeUa(uas.HostPort());

    const std::string target = "sip:bob@" + uas.HostPort();
    // Headers, blank line and body form a single text. The Content-Length is written by hand and
    // must fit the body: "hello body" has 10 bytes.
    const char* text = "X-Vorn: custom\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n\r\n"
                       "hello body";
    // The text goes through "%s" because sip_req_send takes a format string, and a percent sign in
    // the text itself would otherwise be read as a conversion.
    ASSERT_EQ(0, sip_req_send(ua_, "INFO", target.c_str(), on_reply, &reports_, "%s", text));
    ASSERT_TRUE(WaitReports(1)) << uas.Report();
    EXPECT_EQ(0, uas.Wait(10000)) << uas.Report();
    // Leaves time for a second report, which would show that the provisional answer had been
    // passed on as well.
    ReLoopRun(200);

    ASSERT_EQ(1u, reports_.size());
    EXPECT_EQ(0, reports_[0].err);
    EXPECT_EQ(200, reports_[0].scode);
    EXPECT_NE(std::string::npos, reports_[0].text.find("X-Reply: fine")) << reports_[0].text;
    // From is the account's address of record, To and request URI the target.
    const std::string msgs = uas.Messages();
    EXPECT_NE(std::string::npos, msgs.find("INFO " + target + " SIP/2.0")) << msgs;
    EXPECT_NE(std::string::npos, msgs.find("<sip:alice@" + uas.HostPort() + ">;tag=")) << msgs;
}

// The first challenge is answered with the account's credentials and a new
// CSeq; the second one (fresh nonce, same realm) is the outcome: 401 and
// error 0.
TEST_F(CustomReq, SecondChallengeIsReportedAsTheAnswer)
{
    Sipp uas("uas_request_401_twice.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    MakeUa(uas.HostPort());

    const std::string target = "sip:bob@" + uas.HostPort();
    ASSERT_EQ(0, sip_req_send(ua_, "INFO", target.c_str(), on_reply, &reports_, "%s",
                              "Content-Length: 0\r\n\r\n"));
    ASSERT_TRUE(WaitReports(1)) << uas.Report();
    EXPECT_EQ(0, uas.Wait(10000)) << uas.Report();
    ReLoopRun(200);

    ASSERT_EQ(1u, reports_.size());
    EXPECT_EQ(0, reports_[0].err);
    EXPECT_EQ(401, reports_[0].scode);
    const std::string msgs = uas.Messages();
    // Just one request carries credentials: the first goes out without them, and the second
    // challenge is not answered.
    EXPECT_EQ(1u, count(msgs, "Authorization: Digest")) << msgs;
    EXPECT_NE(std::string::npos, msgs.find("nonce=\"first")) << msgs;
    // Two requests with two different sequence numbers.
    struct pl c1, c2;
    // re_regex returns the first match, which is the CSeq of the first request.
    ASSERT_EQ(0, re_regex(msgs.data(), msgs.size(), "CSeq: [0-9]+ INFO", &c1));
    const size_t second = msgs.find("Authorization: Digest");
    ASSERT_NE(std::string::npos, second);
    // Starting at the Authorization header leaves the first request out of the search, so this
    // finds the sequence number that follows the credentials. Both results point into msgs, which
    // must stay alive until they are compared.
    ASSERT_EQ(0, re_regex(msgs.data() + second, msgs.size() - second, "CSeq: [0-9]+ INFO", &c2));
    EXPECT_NE(pl_u32(&c1), pl_u32(&c2));
}

TEST_F(CustomReq, ForbiddenIsReportedOnceWithoutAnotherRound)
{
    Sipp uas("uas_request_403.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    MakeUa(uas.HostPort());

    EnginePrintCapture cap;
    // The trace prints the SIP messages through the engine's output, so the capture has to be in
    // place first. It is switched off again before the checks, because the setting is global and
    // would carry over into other tests.
    ua_set_sip_trace(true);
    const std::string target = "sip:bob@" + uas.HostPort();
    // A text without Content-Length goes out without one.
    ASSERT_EQ(0, sip_req_send(ua_, "INFO", target.c_str(), on_reply, &reports_, "%s",
                              "X-No-Length: 1\r\n\r\n"));
    ASSERT_TRUE(WaitReports(1)) << uas.Report();
    EXPECT_EQ(0, uas.Wait(10000)) << uas.Report();
    ReLoopRun(300);
    ua_set_sip_trace(false);

    ASSERT_EQ(1u, reports_.size());
    EXPECT_EQ(0, reports_[0].err);
    EXPECT_EQ(403, reports_[0].scode);
    EXPECT_EQ(1u, cap.count("INFO " + target + " SIP/2.0")) << cap.all();
    // Looks at each printed text that holds the request, so the header checks apply to the request
    // itself and not to the answer. The caller's header must be followed directly by the blank
    // line, with nothing added in between.
    size_t requests = 0;
    for (const std::string& t : cap.texts()) {
        if (t.find("INFO " + target + " SIP/2.0") == std::string::npos)
            continue;
        requests++;
        EXPECT_NE(std::string::npos, t.find("X-No-Length: 1\r\n\r\n")) << t;
        EXPECT_EQ(std::string::npos, t.find("Content-Length")) << t;
    }
    EXPECT_EQ(1u, requests);
}

// A challenge from a server that is neither the account's registrar nor its
// proxy gets no digest of the password: the 401 is the outcome.
TEST_F(CustomReq, ChallengeFromAForeignServerIsNotAnswered)
{
    Sipp uas("uas_request_403.xml"); // never reached: the port is only for the account
    Sipp foreign("uas_request_401_twice.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    ASSERT_TRUE(foreign.Start()) << foreign.Error();
    MakeUa(uas.HostPort());

    EnginePrintCapture cap;
    ua_set_sip_trace(true);
    // The target lies on the second server, while the account's registrar is the first, so the
    // challenge comes from a host the account does not belong to.
    const std::string target = "sip:bob@" + foreign.HostPort();
    ASSERT_EQ(0, sip_req_send(ua_, "INFO", target.c_str(), on_reply, &reports_, "%s",
                              "Content-Length: 0\r\n\r\n"));
    ASSERT_TRUE(WaitReports(1));
    ReLoopRun(300);
    ua_set_sip_trace(false);

    ASSERT_EQ(1u, reports_.size());
    EXPECT_EQ(401, reports_[0].scode);
    // Unlike a second challenge, which is reported with error 0, an unanswered one carries an
    // error along with the 401, so the caller can tell the two apart.
    EXPECT_NE(0, reports_[0].err);
    EXPECT_EQ(0u, cap.count("Authorization:")) << cap.all();
    EXPECT_EQ(1u, cap.count("not the account's registrar or proxy"));
}

// A target that would break the request line or the To header is refused
// with a log line; the peer sees only the well-formed request after them.
TEST_F(CustomReq, TargetWithABlankQuoteOrBracketIsRefused)
{
    Sipp uas("uas_request_ok.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    MakeUa(uas.HostPort());
    const std::string hp = uas.HostPort();
    // A blank would split the request line, and a closing bracket would end the address in the To
    // header early. The last entry would finish the request line itself and slip in X-Injected as
    // a header of its own.
    const std::string bad[] = {
        "sip:bob x@" + hp,
        "sip:bob\"x@" + hp,
        "sip:bob@" + hp + ">x",
        "<sip:bob@" + hp + ">",
        "sip:bob@" + hp + " SIP/2.0\r\nX-Injected: 1",
    };
    for (const std::string& target : bad) {
        SCOPED_TRACE(target);
        EnginePrintCapture cap;
        EXPECT_EQ(EINVAL, sip_req_send(ua_, "INFO", target.c_str(), on_reply, &reports_, "%s",
                                       "X-Vorn: custom\r\nContent-Length: 0\r\n\r\n"));
        std::string shown = target;
        for (char& c : shown)
            if (c == '\r' || c == '\n')
                c = '?';
        EXPECT_EQ(1u, cap.count("INFO to '" + shown + "' not sent")) << cap.all();
    }
    // What this peer expects of the request.
    const char* text = "X-Vorn: custom\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n\r\n"
                       "hello body";
    const std::string good = "sip:bob@" + hp;
    ASSERT_EQ(0, sip_req_send(ua_, "INFO", good.c_str(), on_reply, &reports_, "%s", text));
    ASSERT_TRUE(WaitReports(1)) << uas.Report();
    EXPECT_EQ(0, uas.Wait(10000)) << uas.Report();
    ReLoopRun(200);
    // The refused calls returned EINVAL directly and must not have called the handler too, so the
    // single report belongs to the good request.
    ASSERT_EQ(1u, reports_.size());
    EXPECT_EQ(200, reports_[0].scode);
    const std::string msgs = uas.Messages();
    EXPECT_EQ(1u, count(msgs, "INFO sip:")) << msgs;
    EXPECT_EQ(1u, count(msgs, "INFO " + good + " SIP/2.0\r\n")) << msgs;
    EXPECT_EQ(std::string::npos, msgs.find("X-Injected")) << msgs;
}

// Each required argument is left out in turn, the format string included. The last call passes a
// target that does not parse, for which some error is enough. The loop then runs so that a late
// callback would still be noticed.
TEST_F(CustomReq, MissingArgumentsSendNothing)
{
    MakeUa("127.0.0.1:" + std::to_string(FreeSipPort()));
    const char* t = "sip:x@127.0.0.1";
    EXPECT_EQ(EINVAL, sip_req_send(nullptr, "INFO", t, on_reply, &reports_, "%s", ""));
    EXPECT_EQ(EINVAL, sip_req_send(ua_, nullptr, t, on_reply, &reports_, "%s", ""));
    EXPECT_EQ(EINVAL, sip_req_send(ua_, "INFO", nullptr, on_reply, &reports_, "%s", ""));
    EXPECT_EQ(EINVAL, sip_req_send(ua_, "INFO", t, nullptr, &reports_, "%s", ""));
    EXPECT_EQ(EINVAL, sip_req_send(ua_, "INFO", t, on_reply, &reports_, nullptr));
    EXPECT_NE(0, sip_req_send(ua_, "INFO", "not a uri", on_reply, &reports_, "%s", ""));
    ReLoopRun(100);
    EXPECT_TRUE(reports_.empty());
}

} // namespace
