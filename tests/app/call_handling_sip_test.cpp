// The main window against real SIP peers (see SipWindowFixture.h).
#include "app/TrayIcon.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/SipWindowFixture.h"
#include "tests/support/Kamailio.h"
#include "tests/support/Sipp.h"

#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using CallHandlingSipTest = SipWindowTest;

// The caller process and the window run side by side. Because qWaitFor keeps the Qt event loop
// turning, the window's timers can reject the call while SIPp waits for its 486.
TEST_F(CallHandlingSipTest, AutomaticRejectIsSeenAs486ByTheCaller)
{
    appSettings.uaConf.autoAnswer = true;
    appSettings.uaConf.autoAnswerCode = 486;
    appSettings.uaConf.autoAnswerDelayMin = 100;
    appSettings.uaConf.autoAnswerDelayMax = 300;
    start();
    Sipp uac("uac_call_busy.xml", target(), {"-s", "alice"});
    ASSERT_TRUE(uac.Start()) << uac.Report();
    // The window handles the call while the caller waits for its answer.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The history entry alone is not enough: the wait also needs an empty uri, which shows
            // that the session has let go of the call.
            return history.entries.size() == 1 && frmMain->Session()->CurrentCall().uri.empty();
        },
        kWait))
        << log();
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
    EXPECT_EQ(history.entries[0].time, 0);
    // The delay was drawn from the configured range.
    const std::string lines = log();
    const size_t at = lines.find("Delayed auto answer, time = ");
    ASSERT_NE(at, std::string::npos) << lines;
    // 28 is the length of the searched text, so the substring starts at the number, and stoi stops
    // at the first non-digit. If the log wording changes, this offset must change with it.
    const int ms = std::stoi(lines.substr(at + 28));
    EXPECT_GE(ms, 100);
    EXPECT_LE(ms, 300);
}

TEST_F(CallHandlingSipTest, CancelledCallLeavesOneMissedEntry)
{
    start();
    // cacheKey identifies an icon's contents, so comparing it before and after shows whether the
    // tray image was replaced.
    const qint64 appIcon = frmMain->Tray()->Icon().cacheKey();
    SippOptions o;
    o.scenario = scenario("uac_call_cancel.xml");
    o.remote = target();
    o.extra = {"-s",   "alice", "-key", "alert", "<http://127.0.0.1/Bellcore-dr2>",
               "-key", "after", "0"};
    Sipp uac(o);
    ASSERT_TRUE(uac.Start()) << uac.Report();
    // The checks on the ringing call must come before uac.Wait(), because the scenario ends with
    // the call cancelled and these values belong to the live call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return callStateText() == "Incoming call"; }, kWait))
        << log();
    EXPECT_EQ(child<QLabel>(frmMain, "lbl2ndPartyDesc")->text(), "Front desk");
    EXPECT_TRUE(frmMain->Session()->CurrentCall().ringStarted);
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == 1; }, kWait)) << log();
    EXPECT_TRUE(history.entries[0].incoming);
    EXPECT_EQ(history.entries[0].time, 0);
    EXPECT_EQ(history.entries[0].uri, "sipp");
    EXPECT_NE(frmMain->Tray()->Icon().cacheKey(), appIcon);
}

TEST_F(CallHandlingSipTest, AnswerAfterZeroWaitsForTheMinimumThenAnswers)
{
    appSettings.uaConf.autoAnswerCallInfo = true;
    // The requested delay is 0 s and the minimum is 1500 ms. The larger of the two wins, hence the
    // 1500 ms in the log.
    appSettings.uaConf.autoAnswerCallInfoDelayMin = 1500;
    snprintf(appSettings.uaConf.audioCfgPlayIntercom.mod,
             sizeof(appSettings.uaConf.audioCfgPlayIntercom.mod), "%s", "nullaudio");
    start();
    Sipp uac(
        SippOptions{scenario("uac_call_answer_after.xml"), target(), 0, 1, "u1", {"-s", "alice"}});
    ASSERT_TRUE(uac.Start()) << uac.Report();
    ASSERT_TRUE(waitLog("Intercom/paging auto answer, answer-after = 0\n")) << log();
    EXPECT_EQ(count("Delayed auto answer, time = 1500 ms\n"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frmMain->Session()->CurrentCall().connected; }, kWait))
        << log();
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == 1; }, kWait)) << log();
    // A time of 1 or more tells an answered call from a missed one, whose entry keeps 0.
    EXPECT_GE(history.entries[0].time, 1);
}

TEST_F(CallHandlingSipTest, HugeAnswerAfterIsClampedAndLeavesTheCallUnanswered)
{
    appSettings.uaConf.autoAnswerCallInfo = true;
    start();
    SippOptions o;
    o.scenario = scenario("uac_call_cancel.xml");
    o.remote = target();
    // 4294968 s is 4294968000 ms, which is 2^32 + 704, so 32-bit arithmetic would leave just 704.
    // The clamp gives 2147483647, the largest value of an int timer interval.
    o.extra = {"-s",   "alice", "-key",   "alert", "<http://127.0.0.1/ring>",
               "-key", "after", "4294968"};
    Sipp uac(o);
    ASSERT_TRUE(uac.Start()) << uac.Report();
    // Without the clamp this was a 704 ms delay and the call was answered.
    ASSERT_TRUE(waitLog("Delayed auto answer, time = 2147483647 ms\n")) << log();
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == 1; }, kWait)) << log();
    EXPECT_EQ(history.entries[0].time, 0);
    // This guards against an answer that came and went before the cancel, which the history check
    // alone would show less directly.
    EXPECT_EQ(count("Answering with module"), 0);
}

TEST_F(CallHandlingSipTest, ReceivedMessageIsLoggedWithItsSender)
{
    start();
    Sipp uac("uac_message.xml", target(), {"-s", "alice"});
    ASSERT_TRUE(uac.Start()) << uac.Report();
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
    ASSERT_TRUE(waitLog("Received message from ")) << log();
    // The body ends in CR LF: escaped in the log line.
    EXPECT_EQ(count("ContentType text/plain, body [hi there\\r\\n]\n"), 1) << log();
}

TEST_F(CallHandlingSipTest, WrongPasswordShowsTheRegistrarsAnswer)
{
    KamailioOptions options;
    options.users = {{"alice", "right"}};
    Kamailio kamailio(options);
    ASSERT_TRUE(kamailio.Start()) << kamailio.Error();
    // The whole configuration is replaced before start(), and only after the registrar is up,
    // since its host and port go into it. The password differs from the "right" one the registrar
    // knows.
    appSettings.uaConf = EngineHost::LoopbackConf("alice", kamailio.HostPort(), "wrong", port);
    start();
    const std::string expected = "Error registering alice@" + kamailio.HostPort() + " (";
    // rfind with position 0 matches at the start only, which makes this a prefix test. The text
    // inside the parentheses is the registrar's and is left open.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return statusText().toStdString().rfind(expected, 0) == 0; }, kWait))
        << statusText().toStdString() << "\n"
        << log();
    EXPECT_EQ(frmMain->Session()->RegistrationState(), Callback::REG_STATE_ERROR);
}

} // namespace
