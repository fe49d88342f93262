// Call handling end to end: the real main window and engine against SIPp on
// loopback, for ringing, dial-pad tones, text messages both ways, message
// waiting, recordings and the integration status file.
#include "app/FormMessage.h"
#include "app/SimpleMessages.h"
#include "app/TrayIcon.h"
#include "config/WholeFile.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/SipWindowFixture.h"
#include "tests/support/FreePort.h"
#include "tests/support/Sipp.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string readFile(const std::string& path)
{
    std::string bytes;
    (void)ReadWholeFile(path, bytes);
    return bytes;
}

class CallHandlingE2e : public SipWindowTest
{
  protected:
    void SetUp() override
    {
        SipWindowTest::SetUp();
        // The status file is written into the working directory.
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(profile.path());
    }
    void TearDown() override
    {
        SimpleMessages::CloseAll();
        SipWindowTest::TearDown();
        std::filesystem::current_path(oldDir);
    }
    // Calls target with the call button and waits for the answer.
    void callAndWaitConnected(const std::string& number)
    {
        child<QComboBox>(frmMain, "cbCallURI")->setEditText(QString::fromStdString(number));
        QTest::mouseClick(child<QToolButton>(frmMain, "btnMakeCall"), Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return frmMain->Session()->CurrentCall().connected; }, kWait))
            << log();
    }
    void hangUpAndWaitClosed()
    {
        const size_t before = history.entries.size();
        QTest::mouseClick(child<QToolButton>(frmMain, "btnHangup"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == before + 1; }, kWait))
            << log();
    }
    QToolButton* dialButton(int tag) const
    {
        for (QToolButton* b : dialButtons(frmMain))
            if (b->property("Tag").toInt() == tag)
                return b;
        return nullptr;
    }

    std::filesystem::path oldDir;
};

// The files are no WAV files, so the engine's player names the one it was
// given when it fails to read it.
TEST_F(CallHandlingE2e, DistinctiveRingPlaysItsFileOnlyWhenTheFileExists)
{
    struct Case
    {
        bool present;
        const char* played;
    } const cases[] = {{true, "dr2.wav"}, {false, "ring.wav"}};
    appSettings.Ring.DefaultRing = "ring.wav";
    appSettings.Ring.Bellcore[1] = "dr2.wav";
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.played);
        std::filesystem::remove(profile.file("dr2.wav"));
        if (c.present)
            std::ofstream(profile.file("dr2.wav")) << "not a wave file";
        clearLog();
        const size_t before = history.entries.size();
        SippOptions o;
        o.scenario = scenario("uac_call_cancel.xml");
        o.remote = target();
        o.extra = {"-s",   "alice", "-key", "alert", "<http://127.0.0.1/Bellcore-dr2>",
                   "-key", "after", "0"};
        Sipp uac(o);
        ASSERT_TRUE(uac.Start()) << uac.Report();
        ASSERT_TRUE(waitLog("Could not load " + profile.file(c.played))) << log();
        EXPECT_EQ(count("Could not load "), 1) << log();
        EXPECT_EQ(0, uac.Wait()) << uac.Report();
        ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == before + 1; }, kWait))
            << log();
    }
}

TEST_F(CallHandlingE2e, DialPadDigitGoesOutAsInfoInTheCall)
{
    Sipp uas("uas_info_dtmf.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    appSettings.uaConf.accounts[0].reg_server = uas.HostPort();
    appSettings.uaConf.accounts[0].dtmf_tx_format = UaConf::Account::DTMF_INFO;
    appSettings.uaConf.logMessages = true;
    start();
    callAndWaitConnected("bob");
    QToolButton* five = dialButton(5);
    ASSERT_NE(five, nullptr);
    QTest::mouseClick(five, Qt::LeftButton);
    // The peer's answer to the INFO (no body, that CSeq) comes before the
    // hang-up, so the BYE cannot overtake the digit.
    ASSERT_TRUE(waitLog(" INFO\r\nContent-Length: 0\r\n")) << log();
    // In a call the digit is a tone, not a character of the number.
    EXPECT_EQ(child<QComboBox>(frmMain, "cbCallURI")->currentText().toStdString(), "bob");
    hangUpAndWaitClosed();
    // SIPp fails unless the INFO carried the key 5.
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
}

TEST_F(CallHandlingE2e, SentMessageShowsThePeersAnswerUnless200)
{
    struct Case
    {
        std::string scenario; // each checks the text it was sent
        const char* text;
        const char* code;
        const char* shown; // "" for no result line
    } const cases[] = {
        {"uas_message.xml", "0123456789", "200", ""},
        {"uas_message_taken.xml", "hello world", "202", "Received SIP/202 answer, Taken"},
        {scenario("uas_message_404.xml"), "hello", "404", "Received SIP/404 answer, Not Found"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Sipp uas(c.scenario);
        ASSERT_TRUE(uas.Start()) << uas.Report();
        const std::string peer = "sip:bob@" + uas.HostPort();
        clearLog();
        SimpleMessages::Send(peer, c.text, true);
        TfrmMessage* window = SimpleMessages::FindByTarget(peer);
        ASSERT_NE(window, nullptr);
        // The result is logged first, then shown.
        ASSERT_TRUE(waitLog(std::string("sipCode = ") + c.code)) << log() << uas.Report();
        EXPECT_EQ(0, uas.Wait()) << uas.Report();
        const std::string history = window->memoMain->toPlainText().toStdString();
        EXPECT_NE(history.find(c.text), std::string::npos) << history;
        if (*c.shown) {
            EXPECT_NE(history.find(c.shown), std::string::npos) << history;
        } else {
            EXPECT_EQ(history.find("Received SIP/"), std::string::npos) << history;
        }
        window->close();
    }
}

TEST_F(CallHandlingE2e, ReceivedMessageOpensItsWindowAndOneForAnotherUserIsRefused)
{
    start();
    // For a user that is not ours the engine answers 404 (SIPp checks).
    Sipp stranger("uac_message_404.xml", target(), {"-s", "nobody", "-key", "ctype", "text/plain"});
    EXPECT_EQ(0, stranger.Run()) << stranger.Report();

    Sipp uac("uac_message.xml", target(), {"-s", "alice"});
    EXPECT_EQ(0, uac.Run()) << uac.Report();
    ASSERT_TRUE(waitLog("Received message from ")) << log();
    // Only the message for us was taken.
    EXPECT_EQ(count("Received message from "), 1);
    EXPECT_EQ(SimpleMessages::CountIncomingWindows(), 1u);
    TfrmMessage* window =
        SimpleMessages::FindByTarget("sip:carol@127.0.0.1:" + std::to_string(uac.Port()));
    ASSERT_NE(window, nullptr) << log();
    EXPECT_NE(window->memoMain->toPlainText().toStdString().find("hi there"), std::string::npos);
}

TEST_F(CallHandlingE2e, MessageWaitingFromTheRegistrarSetsTheTrayImage)
{
    const unsigned short registrarPort = FreeSipPort();
    appSettings.uaConf.accounts[0].reg_server = "127.0.0.1:" + std::to_string(registrarPort);
    start();
    const qint64 appIcon = frmMain->Tray()->Icon().cacheKey();
    SippOptions o;
    o.scenario = "uac_notify_mwi.xml";
    o.remote = target();
    o.localPort = registrarPort;
    o.extra = {"-s", "alice"};
    Sipp notifier(o);
    EXPECT_EQ(0, notifier.Run()) << notifier.Report();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frmMain->Tray()->Icon().cacheKey() != appIcon; }, kWait))
        << log();
    ASSERT_FALSE(child<ImageList>(frmMain, "imgListIcons")->images.empty());
    EXPECT_EQ(frmMain->Tray()->Icon().pixmap(16).toImage(),
              QIcon(child<ImageList>(frmMain, "imgListIcons")->images[0]).pixmap(16).toImage());
}

TEST_F(CallHandlingE2e, ConnectedCallIsRecordedUnderItsName)
{
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    appSettings.uaConf.accounts[0].reg_server = uas.HostPort();
    appSettings.uaConf.recording.enabled = true;
    start();
    callAndWaitConnected("abc");
    const std::string dir = profile.file("recordings");
    std::string name;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!std::filesystem::is_directory(dir))
                return false;
            for (const auto& e : std::filesystem::directory_iterator(dir))
                name = e.path().filename();
            return !name.empty();
        },
        kWait))
        << log();
    // yyyymmdd_hhnnss, outgoing, the base64 of "abc".
    EXPECT_TRUE(std::regex_match(name, std::regex("20[0-9]{6}_[0-9]{6}_0_YWJj\\.wav"))) << name;
    EXPECT_EQ(frmMain->Session()->CurrentCall().recordFile, dir + "/" + name);
    EXPECT_EQ(count("Record file: " + dir + "/" + name + "\n"), 1) << log();
    hangUpAndWaitClosed();
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
    EXPECT_EQ(readFile(dir + "/" + name).substr(0, 4), "RIFF");
}

// A caller whose display name holds ";" cannot add fields to the status
// file: readers that split at ";" still see party, description and state.
TEST_F(CallHandlingE2e, DisplayNameWithSemicolonsKeepsTheStatusFileAtThreeFields)
{
    start();
    SippOptions o;
    o.scenario = scenario("uac_call_named_busy.xml");
    o.remote = target();
    o.extra = {"-s", "alice", "-key", "name", "Evil;forged-desc;CONFIRMED"};
    Sipp uac(o);
    ASSERT_TRUE(uac.Start()) << uac.Report();
    ASSERT_TRUE(QTest::qWaitFor([&] { return callStateText() == "Incoming call"; }, kWait))
        << log();
    const std::string party = "sip:666@127.0.0.1:" + std::to_string(uac.Port());
    EXPECT_EQ(child<QLabel>(frmMain, "lbl2ndParty")->text().toStdString(), party);
    EXPECT_EQ(child<QLabel>(frmMain, "lbl2ndPartyDesc")->text().toStdString(),
              "Evil;forged-desc;CONFIRMED");
    EXPECT_EQ(readFile("myfile.txt"), party + ";Evil,forged-desc,CONFIRMED;Incoming call");
    const size_t before = history.entries.size();
    QTest::mouseClick(child<QToolButton>(frmMain, "btnHangup"), Qt::LeftButton);
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == before + 1; }, kWait))
        << log();
}

// A dialled target that would break the INVITE's request line and To
// header goes out with its blank escaped, and the call runs as any other.
TEST_F(CallHandlingE2e, TargetWithABlankGoesOutEscapedAndTheCallRuns)
{
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    appSettings.uaConf.accounts[0].reg_server = uas.HostPort();
    start();
    callAndWaitConnected("sip:100 200@" + uas.HostPort());
    hangUpAndWaitClosed();
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
    const std::string sent = "sip:100%20200@" + uas.HostPort();
    EXPECT_EQ(count("dial URI escaped to '" + sent + "'"), 1) << log();
    EXPECT_EQ(countOf(uas.Messages(), "INVITE " + sent + " SIP/2.0\r\n"), 1u) << uas.Messages();
    EXPECT_GE(countOf(uas.Messages(), "To: <" + sent + ">"), 1u) << uas.Messages();
    EXPECT_EQ(countOf(uas.Messages(), "sip:100 200"), 0u) << uas.Messages();
    EXPECT_EQ(countOf(uas.Messages(), "INVITE sip:"), 1u) << uas.Messages();
}

// While a connected call rewrites the status file every 200 ms, a reader
// on another thread finds it either missing or whole; a link planted there
// beforehand is replaced, its target left alone.
TEST_F(CallHandlingE2e, StatusFileIsNeverSeenHalfWrittenAndALinkThereIsReplaced)
{
    std::ofstream(profile.file("elsewhere.txt")) << "keep";
    ASSERT_EQ(symlink(profile.file("elsewhere.txt").c_str(), "myfile.txt"), 0);
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    appSettings.uaConf.accounts[0].reg_server = uas.HostPort();
    start();

    std::atomic<bool> stop{false};
    std::set<std::string> seen;
    int reads = 0;
    std::thread reader([&] {
        while (!stop) {
            std::ifstream in("myfile.txt", std::ios::binary);
            if (!in)
                continue;
            std::stringstream s;
            s << in.rdbuf();
            seen.insert(s.str());
            reads++;
        }
    });
    callAndWaitConnected("abc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return callStateText() == "Connected, 00:02"; }, kWait))
        << log();
    stop = true;
    reader.join();
    hangUpAndWaitClosed();
    EXPECT_EQ(0, uas.Wait()) << uas.Report();

    EXPECT_GT(reads, 0);
    const std::regex whole("(sip:abc@127\\.0\\.0\\.1:[0-9]+|abc);;(Trying\\.\\.\\.|Ringback|"
                           "Connected(, 00:0[0-2])?)|keep");
    bool runningTime = false;
    for (const std::string& text : seen) {
        EXPECT_TRUE(std::regex_match(text, whole)) << "[" << text << "]";
        runningTime = runningTime || text.find("Connected, 00:01") != std::string::npos;
    }
    EXPECT_TRUE(runningTime);
    EXPECT_EQ(readFile(profile.file("elsewhere.txt")), "keep");
    struct stat st;
    ASSERT_EQ(lstat("myfile.txt", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

} // namespace
