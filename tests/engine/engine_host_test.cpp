// The engine thread end to end through the command and callback queues:
// start-up, registration, calls both ways, DTMF, unsolicited NOTIFY,
// restart and quit, with kamailio and SIPp on loopback.

#include "engine/Ua.h"
#include "tests/support/EngineHost.h"
#include "tests/support/FreePort.h"
#include "tests/support/Kamailio.h"
#include "tests/support/Sipp.h"
#include "tests/support/TextCount.h"

#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The limit for one wait, not for a whole test: a test with several waits can take several times
// this long before it fails. A wait of 0 is used instead where the line must already be there, or
// must be absent after an earlier wait has shown that the work is done.
constexpr int kWait = 15000;

// A UDP socket bound on loopback that never answers.
class SilentPeer
{
  public:
    // Failure cannot be returned from here, so the result of bind is kept for Bound(), which each
    // test asserts before it relies on the port. The socket is bound but never read: to the engine
    // it is a peer that exists and stays silent, or a port that is already taken.
    SilentPeer()
    {
        port_ = FreeLoopbackPort(SOCK_DGRAM);
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~SilentPeer() { close(fd_); }
    bool Bound() const { return bound_; }
    unsigned short Port() const { return port_; }

  private:
    int fd_ = -1;
    unsigned short port_ = 0;
    bool bound_ = false;
};

class EngineHostTest : public ::testing::Test
{
  protected:
    // A fatal assertion leaves only this helper, not the test that called it. kam_ is set before
    // the assertion, so a caller that goes on to kam_->HostPort() still has an object to ask.
    void StartKamailio()
    {
        KamailioOptions opt;
        opt.users = {{"alice", "alicepw"}};
        kam_ = std::make_unique<Kamailio>(opt);
        ASSERT_TRUE(kam_->Start()) << kam_->Error();
    }

    // Registered with kamailio (REG_STATE 2 seen).
    void StartRegistered(unsigned short localPort = 0)
    {
        StartKamailio();
        host_.Start(EngineHost::LoopbackConf("alice", kam_->HostPort(), "alicepw", localPort));
        ASSERT_GE(host_.WaitForLine("REG_STATE", {"regState=2"}, kWait), 0)
            << host_.Lines() << host_.Log();
    }

    // Members are destroyed in reverse order, so host_ goes before kam_ and the registrar is still
    // running while the engine's host is torn down. Keep this order when adding peers as members.
    std::unique_ptr<Kamailio> kam_;
    EngineHost host_;
};

TEST_F(EngineHostTest, RegistersAndUnregistersOnQuit)
{
    StartRegistered();
    // These three waits are 0 because StartRegistered has already seen regState=2, and the other
    // two lines must have come before it. The indexes are positions in one list of callbacks, so
    // comparing them compares the order of arrival.
    const int app = host_.WaitForLine("APP_STATE", {"appState=0"}, 0);
    const int registering = host_.WaitForLine("REG_STATE", {"regState=1"}, 0);
    const int registered = host_.WaitForLine("REG_STATE", {"regState=2"}, 0);
    ASSERT_GE(app, 0);
    EXPECT_LT(app, registering);
    EXPECT_LT(registering, registered);

    // The challenged REGISTER and the one with credentials, then the one
    // that unregisters.
    ASSERT_TRUE(kam_->WaitForOutputCount("vorn-peer: REGISTER", 2, kWait)) << kam_->Output();
    // Counted only after two REGISTER lines have been seen. If the count were taken earlier, a
    // late line from the registration could make up before + 1 and the test would pass without any
    // un-register.
    const size_t before = countOf(kam_->Output(), "vorn-peer: REGISTER");
    ASSERT_TRUE(host_.Send("QUIT"));
    EXPECT_TRUE(kam_->WaitForOutputCount("vorn-peer: REGISTER", before + 1, kWait))
        << kam_->Output();
    EXPECT_NE(host_.Log().find("main exit w/o error"), std::string::npos) << host_.Log();
}

TEST_F(EngineHostTest, WrongPasswordGivesRegistrationError)
{
    StartKamailio();
    host_.Start(EngineHost::LoopbackConf("alice", kam_->HostPort(), "wrong", 0));
    EXPECT_GE(host_.WaitForLine("REG_STATE", {"regState=3"}, kWait), 0) << host_.Lines();
    // A negative index means that no such line was found. The zero wait is enough because
    // regState=3 has already arrived: a success reported before the error would be in the list by
    // now.
    EXPECT_LT(host_.WaitForLine("REG_STATE", {"regState=2"}, 0), 0) << host_.Lines();
}

TEST_F(EngineHostTest, OutgoingCallReachesEstablishedWithPcmu)
{
    StartRegistered();
    // Started in the background with Start() and collected with Wait(), because the engine has to
    // be driven while the scenario runs. Scenarios that need no command in the middle use Run()
    // instead.
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();

    ASSERT_TRUE(host_.Send("CALL 0 sip:bob@" + uas.HostPort() + " -"));
    const int outgoing = host_.WaitForLine("CALL_STATE", {"state=2"}, kWait);
    // Each search begins at the index the one before it returned, so the three waits together
    // prove the order outgoing, ringing, established, and not just that each state occurred.
    const int ringing = host_.WaitForLine("CALL_STATE", {"state=4"}, kWait, outgoing);
    const int up = host_.WaitForLine("CALL_STATE", {"state=6", "codecName=PCMU"}, kWait, ringing);
    ASSERT_GE(outgoing, 0) << host_.Lines() << host_.Log();
    ASSERT_GE(ringing, 0) << host_.Lines();
    ASSERT_GE(up, 0) << host_.Lines();

    ASSERT_TRUE(host_.Send("HANGUP 0 0"));
    // Searching from the established line ties the closed state to this hang-up. A zero result
    // from SIPp then confirms that the peer saw the whole call as its scenario expects.
    EXPECT_GE(host_.WaitForLine("CALL_STATE", {"state=0"}, kWait, up), 0) << host_.Lines();
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
}

TEST_F(EngineHostTest, SecondCallWhileOneIsCurrentIsRefused)
{
    StartRegistered();
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();

    ASSERT_TRUE(host_.Send("CALL 0 sip:bob@" + uas.HostPort() + " -"));
    // The first call must be established before the second command goes out, so that the refusal
    // is tested against a call that is really up.
    ASSERT_GE(host_.WaitForLine("CALL_STATE", {"state=6"}, kWait), 0) << host_.Lines();
    ASSERT_TRUE(host_.Send("CALL 0 sip:carol@" + uas.HostPort() + " -"));
    EXPECT_TRUE(host_.WaitForLog("connect failed: Operation already in progress", kWait))
        << host_.Log();
    // The refused command must leave the first call as it was. The hang-up ends that call, and
    // SIPp reports success only if its side of the scenario ran to the end.
    ASSERT_TRUE(host_.Send("HANGUP 0 0"));
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
}

TEST_F(EngineHostTest, IncomingCallIsAnsweredByCommand)
{
    // SIPp calls the engine directly and not through kamailio, so the engine's own port has to be
    // fixed before it starts. The option -s alice fills in the user part of the request URI, which
    // is looked for in the INVITE text below.
    const unsigned short port = FreeSipPort();
    StartRegistered(port);
    Sipp uac("uac_call.xml", "127.0.0.1:" + std::to_string(port), {"-s", "alice"});
    ASSERT_TRUE(uac.Start()) << uac.Report();

    const int rxInvite = host_.WaitForLine("CALL_INITIAL_RX_INVITE", {}, kWait);
    const int incoming = host_.WaitForLine("CALL_STATE", {"state=1"}, kWait);
    ASSERT_GE(incoming, 0) << host_.Lines() << host_.Log();
    // The raw INVITE is reported immediately before the incoming state, with no other callback
    // between them. For example, if the INVITE is entry 4, the incoming state must be entry 5.
    EXPECT_EQ(rxInvite + 1, incoming);
    EXPECT_NE(host_.Callbacks()[rxInvite].initialRxInvite.find("INVITE sip:alice@"),
              std::string::npos);

    ASSERT_TRUE(host_.Send("ANSWER 0 - -"));
    const int up = host_.WaitForLine("CALL_STATE", {"state=6"}, kWait, incoming);
    ASSERT_GE(up, 0) << host_.Lines();
    // The caller hangs up after a second.
    EXPECT_GE(host_.WaitForLine("CALL_STATE", {"state=0"}, kWait, up), 0) << host_.Lines();
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
    EXPECT_TRUE(host_.WaitForLog("Answered", 0));
}

TEST_F(EngineHostTest, IncomingCallRejectedWithTheGivenCode)
{
    const unsigned short port = FreeSipPort();
    StartRegistered(port);
    Sipp uac("uac_call_busy.xml", "127.0.0.1:" + std::to_string(port), {"-s", "alice"});
    ASSERT_TRUE(uac.Start()) << uac.Report();
    const int incoming = host_.WaitForLine("CALL_STATE", {"state=1"}, kWait);
    ASSERT_GE(incoming, 0) << host_.Lines();

    // The second number is the answer code for the waiting call. Other tests give 0 when they end
    // an established call, where there is no INVITE left to refuse.
    ASSERT_TRUE(host_.Send("HANGUP 0 486"));
    // The closed state of a call refused on this side carries scode=0. The 486 goes to the caller
    // and is checked by the SIPp scenario, not by this line.
    const int closed =
        host_.WaitForLine("CALL_STATE", {"state=0", "caller=", "scode=0"}, kWait, incoming);
    EXPECT_GE(closed, 0) << host_.Lines();
    // SIPp fails the call unless the answer was 486.
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
    // Starting at closed + 1 skips the closed line already found, so any hit is a second one. The
    // check comes after SIPp has finished, when the call is over on both sides.
    EXPECT_LT(host_.WaitForLine("CALL_STATE", {"state=0"}, 0, closed + 1), 0) << host_.Lines();
}

TEST_F(EngineHostTest, QueuedCommandsRunInQueueOrder)
{
    StartRegistered();
    // The requests have no target, so they fail inside the engine and no peer's answer time can
    // change the order of the status lines. All four are queued before the first result is looked
    // for.
    for (int uid = 21; uid <= 24; uid++)
        ASSERT_TRUE(host_.Send("SEND_CUSTOM_REQUEST " + std::to_string(uid) + " OPTIONS - -"));
    // Starting from -1 lets one comparison check two things: a line that never came gives a
    // negative index and fails, and a line that came too early is not above the one before it.
    // Indexes such as 5, 6, 7, 8 pass, while 5, 7, 6 stops at the third request.
    int last = -1;
    for (int uid = 21; uid <= 24; uid++) {
        const int at = host_.WaitForLine("CUSTOM_REQUEST_STATUS",
                                         {"requestUid=" + std::to_string(uid)}, kWait);
        ASSERT_GT(at, last) << host_.Lines();
        last = at;
    }
}

TEST_F(EngineHostTest, DigitIsSentInTheCall)
{
    StartKamailio();
    // StartRegistered builds its own settings, so the steps are written out here to change the
    // digit format before the engine starts. Registration is not waited for, as the call goes
    // straight to SIPp.
    UaConf uc = EngineHost::LoopbackConf("alice", kam_->HostPort(), "alicepw", 0);
    uc.accounts.front().dtmf_tx_format = UaConf::Account::DTMF_INFO;
    host_.Start(uc);
    Sipp uas("uas_info_dtmf.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();

    ASSERT_TRUE(host_.Send("CALL 0 sip:bob@" + uas.HostPort() + " -"));
    ASSERT_GE(host_.WaitForLine("CALL_STATE", {"state=6"}, kWait), 0) << host_.Lines();
    // Message logging has to be on before the digit is sent, because the wait below reads the
    // answer to the INFO out of the trace. Turning it on after the call is up also keeps the call
    // set-up out of that trace.
    ASSERT_TRUE(host_.Send("SET_MSG_LOGGING 1"));
    ASSERT_TRUE(host_.Send("SEND_DIGIT 0 5"));
    // The peer's answer to the INFO (the only message here with that CSeq
    // and no body) in the trace: the hang-up cannot overtake the digit.
    EXPECT_TRUE(host_.WaitForLog(" INFO\r\nContent-Length: 0\r\n", kWait)) << host_.Log();
    ASSERT_TRUE(host_.Send("HANGUP 0 0"));
    // SIPp fails the call unless the INFO carried the key 5.
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
}

// Message waiting and "talk" outside a subscription come only from the
// account's registrar: a stranger gets 403 and changes nothing.
TEST_F(EngineHostTest, UnsolicitedNotifyIsTakenOnlyFromTheRegistrar)
{
    const unsigned short port = FreeSipPort();
    const unsigned short registrarPort = FreeSipPort();
    // The two ports come from separate requests, which may return the same number. The engine and
    // the SIPp that plays the registrar both need a port of their own.
    ASSERT_NE(port, registrarPort);
    UaConf uc = EngineHost::LoopbackConf("alice", "", "pw", port);
    uc.accounts.front().reg_server = "127.0.0.1:" + std::to_string(registrarPort);
    host_.Start(uc);
    // The wait is for initialisation and not for a registration: this test runs nothing on the
    // registrar's port until the notifier starts further down.
    ASSERT_GE(host_.WaitForLine("APP_STATE", {"appState=0"}, kWait), 0) << host_.Lines();
    const std::string engine = "127.0.0.1:" + std::to_string(port);

    for (const char* event : {"message-summary", "talk"}) {
        // The -key option gives the scenario a value for its event keyword, so one scenario file
        // covers both event names. This SIPp is given no local port, and so does not send from the
        // registrar's address.
        Sipp stranger("uac_notify_refused.xml", engine, {"-s", "alice", "-key", "event", event});
        EXPECT_EQ(0, stranger.Run()) << event << "\n" << stranger.Report();
    }
    // Both checks have to come before the registrar's NOTIFY: they name no fields, so the accepted
    // MWI_STATE would match too. A zero wait will do because both stranger runs have ended with
    // their 403.
    EXPECT_LT(host_.WaitForLine("MWI_STATE", {}, 0), 0) << host_.Lines();
    EXPECT_LT(host_.WaitForLine("EVENT_TALK", {}, 0), 0) << host_.Lines();

    SippOptions fromRegistrar;
    fromRegistrar.scenario = "uac_notify_mwi.xml";
    fromRegistrar.remote = engine;
    // The source port is what makes this sender the registrar: it is the port written into
    // reg_server above. The host is loopback for both senders, so only the port sets them apart.
    fromRegistrar.localPort = registrarPort;
    fromRegistrar.extra = {"-s", "alice"};
    Sipp notifier(fromRegistrar);
    EXPECT_EQ(0, notifier.Run()) << notifier.Report();
    EXPECT_GE(host_.WaitForLine("MWI_STATE", {"mwiNew=2", "mwiOld=8"}, kWait), 0)
        << host_.Lines() << host_.Log();
    EXPECT_TRUE(host_.WaitForLog("Messages: 2 new, 8 old", 0));
}

TEST_F(EngineHostTest, TextMessageIsSentAndItsAnswerReported)
{
    StartRegistered();
    Sipp uas("uas_message_taken.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    // Fields of a command line are separated by spaces, so the space in the text is written %20
    // and decoded before sending. The leading 7 is the request's uid, which comes back in the
    // status line and links the answer to this command.
    ASSERT_TRUE(host_.Send("SEND_MESSAGE 7 0 sip:bob@" + uas.HostPort() + " hello%20world"));
    // The code and reason are the peer's own, passed on unchanged, and requestError=0 says that an
    // answer did arrive. A request that could not be sent shows the reverse: an error and scode=0.
    EXPECT_GE(host_.WaitForLine("MESSAGE_STATUS",
                                {"requestUid=7", "requestError=0", "scode=202", "reason=Taken"},
                                kWait),
              0)
        << host_.Lines() << host_.Log();
    // SIPp fails the call unless the body and content type were ours.
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
    EXPECT_TRUE(host_.WaitForLog("Sending message to sip:bob@", 0));
}

TEST_F(EngineHostTest, ReceivedTextMessageIsAnsweredAndQueued)
{
    const unsigned short port = FreeSipPort();
    StartRegistered(port);
    Sipp uac("uac_message.xml", "127.0.0.1:" + std::to_string(port), {"-s", "alice"});
    // Run() returns when the scenario is over, so a zero result means that the message has been
    // answered. The callback is still given the full wait, since it reaches the host through a
    // queue of its own.
    EXPECT_EQ(0, uac.Run()) << uac.Report();
    const int rx = host_.WaitForLine("MESSAGE_RECEIVED", {"messageContentType=text/plain"}, kWait);
    ASSERT_GE(rx, 0) << host_.Lines() << host_.Log();
    EXPECT_NE(host_.Callbacks()[rx].messageBody.find("hi there"), std::string::npos);
    EXPECT_NE(host_.Callbacks()[rx].caller.find("sip:carol@127.0.0.1"), std::string::npos);
}

TEST_F(EngineHostTest, CustomRequestAnswered404GivesTheWholeReply)
{
    StartRegistered();
    Sipp uas("uas_custom_404.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    // The last field decodes to "X-Probe: 1" followed by CR LF: extra headers are given as
    // complete lines with their own line ends.
    ASSERT_TRUE(host_.Send("SEND_CUSTOM_REQUEST 12 OPTIONS sip:bob@" + uas.HostPort() +
                           " X-Probe:%201%0D%0A"));
    // A 404 is an answer like any other, so requestError stays 0 and the code is reported in
    // scode.
    const int st = host_.WaitForLine("CUSTOM_REQUEST_STATUS",
                                     {"requestUid=12", "requestError=0", "scode=404"}, kWait);
    ASSERT_GE(st, 0) << host_.Lines() << host_.Log();
    const std::string reply = host_.Callbacks()[st].replyText;
    // rfind with position 0 can match only at the very start, so the result is 0 when the reply
    // begins with this status line and npos otherwise. The reply text is therefore the whole
    // message and not just its headers or body.
    EXPECT_EQ(0u, reply.rfind("SIP/2.0 404 Nobody Here\r\n", 0)) << reply;
    EXPECT_NE(reply.find("X-Vorn-Answer: sipp"), std::string::npos) << reply;
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
}

TEST_F(EngineHostTest, CustomRequestThatCannotBeSentReportsItsError)
{
    StartRegistered();
    // Both dashes stand for empty fields. Without a target the request cannot leave the engine,
    // yet a status line still has to come, so that whoever queued uid 13 is not left waiting.
    ASSERT_TRUE(host_.Send("SEND_CUSTOM_REQUEST 13 OPTIONS - -"));
    const int st = host_.WaitForLine("CUSTOM_REQUEST_STATUS", {"requestUid=13", "scode=0"}, kWait);
    ASSERT_GE(st, 0) << host_.Lines() << host_.Log();
    EXPECT_NE(0, host_.Callbacks()[st].requestError);
    EXPECT_EQ("", host_.Callbacks()[st].replyText);
    EXPECT_TRUE(host_.WaitForLog("Failed send custom request", 0));
}

TEST_F(EngineHostTest, RestartDuringCallClosesItFirstAndRegistersAgain)
{
    StartRegistered();
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    ASSERT_TRUE(host_.Send("CALL 0 sip:bob@" + uas.HostPort() + " -"));
    const int up = host_.WaitForLine("CALL_STATE", {"state=6"}, kWait);
    ASSERT_GE(up, 0) << host_.Lines();
    ASSERT_TRUE(kam_->WaitForOutputCount("vorn-peer: REGISTER", 2, kWait)) << kam_->Output();
    const size_t before = countOf(kam_->Output(), "vorn-peer: REGISTER");

    ASSERT_TRUE(host_.Send("RESTART"));
    // The start-up has already given one appState=0, so both searches begin at the established
    // call to skip it. The new registration is then looked for after the new appState, which keeps
    // the first regState=2 from counting.
    const int closed = host_.WaitForLine("CALL_STATE", {"state=0"}, kWait, up);
    const int app = host_.WaitForLine("APP_STATE", {"appState=0"}, kWait, up);
    const int registered = host_.WaitForLine("REG_STATE", {"regState=2"}, kWait, app);
    ASSERT_GE(closed, 0) << host_.Lines();
    ASSERT_GE(app, 0) << host_.Lines() << host_.Log();
    ASSERT_GE(registered, 0) << host_.Lines();
    EXPECT_LT(closed, app);
    // Exactly one closed state: the one the restart gives.
    EXPECT_LT(host_.WaitForLine("CALL_STATE", {"state=0"}, 0, closed + 1), 0) << host_.Lines();
    EXPECT_TRUE(kam_->WaitForOutputCount("vorn-peer: REGISTER", before + 1, kWait))
        << kam_->Output();
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
}

TEST_F(EngineHostTest, CommandQueuedDuringRestartIsCarriedOutByTheNewEngine)
{
    StartRegistered();
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    const int first = host_.WaitForLine("APP_STATE", {"appState=0"}, 0);

    // The two commands are sent back to back with no wait between them, so the call is already
    // queued behind the restart while the old engine is still closing.
    ASSERT_TRUE(host_.Send("RESTART"));
    ASSERT_TRUE(host_.Send("CALL 0 sip:bob@" + uas.HostPort() + " -"));
    // first + 1 passes over the original start and finds the restarted engine. The call needs no
    // such offset, because no call was made before it; its index must be above second to show that
    // the new engine made it.
    const int second = host_.WaitForLine("APP_STATE", {"appState=0"}, kWait, first + 1);
    const int outgoing = host_.WaitForLine("CALL_STATE", {"state=2"}, kWait);
    ASSERT_GE(second, 0) << host_.Lines() << host_.Log();
    ASSERT_GE(outgoing, 0) << host_.Lines() << host_.Log();
    EXPECT_GT(outgoing, second);
    ASSERT_GE(host_.WaitForLine("CALL_STATE", {"state=6"}, kWait, outgoing), 0) << host_.Lines();
    ASSERT_TRUE(host_.Send("HANGUP 0 0"));
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
}

TEST_F(EngineHostTest, PagingRefusesCallsAndEndsWithHangup)
{
    const unsigned short port = FreeSipPort();
    StartRegistered(port);
    // The sink holds the target port open for the whole test, so the paging packets have a socket
    // to arrive at. Nothing has to read them: the test looks only at states and at the log.
    SilentPeer sink;
    ASSERT_TRUE(sink.Bound());

    ASSERT_TRUE(host_.Send("PAGING_TX 127.0.0.1:" + std::to_string(sink.Port()) + " - PCMU 20"));
    const int active = host_.WaitForLine("PAGING_TX_STATE", {"pagingTxActive=1"}, kWait);
    ASSERT_GE(active, 0) << host_.Lines() << host_.Log();

    // This is the scenario of the rejected call, which passes only on a 486. Here no HANGUP with a
    // code is sent, so the engine must refuse the call by itself while paging is active.
    Sipp uac("uac_call_busy.xml", "127.0.0.1:" + std::to_string(port), {"-s", "alice"});
    EXPECT_EQ(0, uac.Run()) << uac.Report();
    EXPECT_TRUE(host_.WaitForLog("Denying incoming call (paging TX active)\n", kWait));

    ASSERT_TRUE(host_.Send("HANGUP 0 0"));
    const int inactive = host_.WaitForLine("PAGING_TX_STATE", {"pagingTxActive=0"}, kWait, active);
    ASSERT_GE(inactive, 0) << host_.Lines();
    // Neither the refused call nor the hang-up gave a call state.
    EXPECT_LT(host_.WaitForLine("CALL_STATE", {}, 0), 0) << host_.Lines();
    EXPECT_LT(host_.WaitForLine("CALL_INITIAL_RX_INVITE", {}, 0), 0) << host_.Lines();
}

TEST_F(EngineHostTest, PagingTargetWithoutPortStartsNothing)
{
    StartRegistered();
    ASSERT_TRUE(host_.Send("PAGING_TX 239.0.0.1 - PCMU 20"));
    // The log line shows that the command has been handled, which is what gives the zero wait for
    // PAGING_TX_STATE its meaning. Checked earlier, the absence would prove nothing.
    EXPECT_TRUE(
        host_.WaitForLog("PAGING_TX: no target port is set in configuration (239.0.0.1)\n", kWait));
    EXPECT_LT(host_.WaitForLine("PAGING_TX_STATE", {}, 0), 0) << host_.Lines();
}

TEST_F(EngineHostTest, RestartStopsPagingBeforeTheEngineCloses)
{
    StartRegistered();
    SilentPeer sink;
    ASSERT_TRUE(sink.Bound());
    ASSERT_TRUE(host_.Send("PAGING_TX 127.0.0.1:" + std::to_string(sink.Port()) + " - PCMU 20"));
    const int active = host_.WaitForLine("PAGING_TX_STATE", {"pagingTxActive=1"}, kWait);
    ASSERT_GE(active, 0) << host_.Lines() << host_.Log();

    ASSERT_TRUE(host_.Send("RESTART"));
    // Both searches start at the active line, so the appState found belongs to the restart and not
    // to the first start. Paging must be reported as stopped before the new engine reports that it
    // is ready.
    const int inactive = host_.WaitForLine("PAGING_TX_STATE", {"pagingTxActive=0"}, kWait, active);
    const int app = host_.WaitForLine("APP_STATE", {"appState=0"}, kWait, active);
    ASSERT_GE(inactive, 0) << host_.Lines();
    ASSERT_GE(app, 0) << host_.Lines();
    EXPECT_LT(inactive, app);
}

// Without published state kamailio's NOTIFYs carry no document, so this
// shows the subscriptions themselves: one per contact with a uri, a bare
// number completed with the account's registrar and transport, a full URI
// as given.
TEST_F(EngineHostTest, ContactsWithUriAreSubscribed)
{
    KamailioOptions opt;
    opt.users = {{"alice", "alicepw"}, {"bob", "bobpw"}};
    opt.presence = true;
    kam_ = std::make_unique<Kamailio>(opt);
    ASSERT_TRUE(kam_->Start()) << kam_->Error();
    UaConf uc = EngineHost::LoopbackConf("alice", kam_->HostPort(), "alicepw", 0);
    UaConf::Contact none, presence, dialog;
    // This contact asks for presence but has no uri, so it must be skipped without stopping the
    // two after it. Were it subscribed as well, the count at the end would be 3 and not 2.
    none.subPresence = true;
    presence.uri = "bob";
    presence.subPresence = true;
    dialog.uri = kam_->Uri("bob");
    dialog.subDialogInfo = true;
    uc.contacts = {none, presence, dialog};
    host_.Start(uc);

    // The word "from" is part of the pattern because one URI is the beginning of the other. It
    // forces a match on the whole URI, so the bare number with its added transport and the full
    // URI without one are told apart.
    EXPECT_TRUE(kam_->WaitForOutput(
        "vorn-peer: SUBSCRIBE " + kam_->Uri("bob") + ";transport=udp from", kWait))
        << kam_->Output();
    EXPECT_TRUE(kam_->WaitForOutput("vorn-peer: SUBSCRIBE " + kam_->Uri("bob") + " from", kWait))
        << kam_->Output();
    EXPECT_TRUE(kam_->WaitForOutput("for event presence", kWait)) << kam_->Output();
    EXPECT_TRUE(kam_->WaitForOutput("for event dialog", kWait)) << kam_->Output();
    EXPECT_EQ(2u, countOf(kam_->Output(), "vorn-peer: SUBSCRIBE")) << kam_->Output();
}

TEST_F(EngineHostTest, TakenPortFailsInitialisation)
{
    // The port stays taken until the end of the test, so the restart below meets the same obstacle
    // as the first start.
    SilentPeer taken;
    ASSERT_TRUE(taken.Bound());
    host_.Start(EngineHost::LoopbackConf("alice", "", "pw", taken.Port()));
    EXPECT_GE(host_.WaitForLine("APP_STATE", {"appState=1"}, kWait), 0) << host_.Lines();
    EXPECT_TRUE(host_.WaitForLog("app_init failed (Address already in use)", kWait)) << host_.Log();
    EXPECT_TRUE(host_.WaitForLog("main exit with error (Address already in use)", kWait))
        << host_.Log();
    EXPECT_EQ(host_.Log().find("main exit w/o error"), std::string::npos) << host_.Log();
    EXPECT_LT(host_.WaitForLine("APP_STATE", {"appState=0"}, 0), 0);

    // The thread waits; a restart tries again and quit still ends it.
    ASSERT_TRUE(host_.Send("RESTART"));
    // The search starts at index 1 to pass over the first callback, and any APP_STATE will do. The
    // point is that the waiting thread took the command and tried again.
    EXPECT_TRUE(host_.WaitFor([](const Callback& cb) { return cb.type == Callback::APP_STATE; },
                              kWait, 1) >= 0)
        << host_.Lines();
    ASSERT_TRUE(host_.Send("QUIT"));
}

TEST_F(EngineHostTest, StopIsForcedWhenTheGracefulStopDoesNotEnd)
{
    // The registrar never answers: the un-register transaction would keep
    // the stack open for half a minute.
    SilentPeer registrar;
    ASSERT_TRUE(registrar.Bound());
    host_.Start(EngineHost::LoopbackConf("alice", "127.0.0.1:" + std::to_string(registrar.Port()),
                                         "pw", 0));
    // regState=1 is as far as registration can get here, since no answer ever comes. Waiting for
    // it makes sure that a registration is under way when the stop begins.
    ASSERT_GE(host_.WaitForLine("REG_STATE", {"regState=1"}, kWait), 0) << host_.Lines();

    // The short limit makes the forced path run quickly. Ua::Instance() is shared by the whole
    // process, so 5000 is put back straight after the stop; otherwise later tests in the process
    // would have their engines cut off after 300.
    Ua::Instance()->SetForcedStopTimeout(300);
    host_.Stop();
    Ua::Instance()->SetForcedStopTimeout(5000);
    EXPECT_NE(host_.Log().find("forced exit - signal 0"), std::string::npos) << host_.Log();
    EXPECT_FALSE(Ua::Instance()->Started());
}

// The field name has two uses: it must appear in quotes in the engine's log, and it becomes the
// last part of the test's name. The spoil member is a plain function pointer, so the lambdas given
// for it cannot capture anything.
struct InjectionCase
{
    const char* field;
    void (*spoil)(UaConf::Account&);
};

// Names the case in the test's name.
void PrintTo(const InjectionCase& c, std::ostream* os)
{
    *os << c.field;
}

class EngineInjectionTest : public ::testing::TestWithParam<InjectionCase>
{
};

TEST_P(EngineInjectionTest, AccountWithBreakingCharacterIsRefused)
{
    EngineHost host;
    UaConf uc = EngineHost::LoopbackConf("alice", "", "pw", 0);
    GetParam().spoil(uc.accounts.front());
    host.Start(uc);
    const int app = host.WaitForLine("APP_STATE", {"appState=0"}, kWait);
    // Initialisation succeeds first, and the refused account shows up only afterwards as
    // appState=2. Searching from app checks that order. As the account is the only one, refusing
    // it leaves none, hence the second log line.
    EXPECT_GE(host.WaitForLine("APP_STATE", {"appState=2"}, kWait, app), 0) << host.Lines();
    EXPECT_NE(host.Log().find(std::string("\"") + GetParam().field + "\""), std::string::npos)
        << host.Log();
    EXPECT_NE(host.Log().find("No SIP accounts found"), std::string::npos);
}

// Each value holds a character that would end its place in the account line and start something
// else: "alice;regint=1", for instance, would add a parameter of its own. A new field needs its
// own entry here, spoiling that field alone.
INSTANTIATE_TEST_SUITE_P(
    Fields, EngineInjectionTest,
    ::testing::Values(
        InjectionCase{"user", [](UaConf::Account& a) { a.user = "alice;regint=1"; }},
        InjectionCase{"reg_server",
                      [](UaConf::Account& a) { a.reg_server = "127.0.0.1>;answer_any=1"; }},
        InjectionCase{"auth_user", [](UaConf::Account& a) { a.auth_user = "x\r\nVia: y"; }},
        InjectionCase{"stun_server", [](UaConf::Account& a) { a.stun_server = "h\"x"; }},
        InjectionCase{"outbound1", [](UaConf::Account& a) { a.outbound1 = "<sip:evil>"; }},
        InjectionCase{"outbound2", [](UaConf::Account& a) { a.outbound2 = "p;lr"; }}),
    [](const ::testing::TestParamInfo<InjectionCase>& info) {
        // Test names may hold only letters, digits and underscores and must be unique within the
        // suite, so a field can appear only once in the list above.
        return std::string(info.param.field);
    });

} // namespace
