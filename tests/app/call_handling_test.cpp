/*
 * Drives the main window without a SIP peer: tests push engine reports into the callback queue,
 * let the window's own poll timer take them, and compare the commands it sends back, which drain()
 * collects. Labels, timers, the tray icon, the call history and the status file myfile.txt show
 * the remaining effects. The queues, settings, history and status list are shared by the whole
 * process, so the fixture empties leftovers before a test starts. Window tests call create()
 * before they touch a control. Plain TEST cases cover status ordering, delay arithmetic and log
 * escaping without a window.
 */
#include "app/AppStatus.h"
#include "app/AutoAnswerDelay.h"
#include "app/CallSession.h"
#include "app/FormTrayNotifier.h"
#include "app/Globals.h"
#include "app/PeerDisplay.h"
#include "app/SimpleMessages.h"
#include "app/TrayIcon.h"
#include "config/WholeFile.h"
#include "engine/queues/CallbackQueue.h"
#include "engine/queues/Command.h"
#include "engine/queues/ControlQueue.h"
#include "handover/CommandLine.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/MainWindowFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The read result is dropped, so a failed read shows up only as a mismatch in the caller's
// comparison.
std::string readFile(const std::string& path)
{
    std::string bytes;
    (void)ReadWholeFile(path, bytes);
    return bytes;
}

// Runs each test with the profile directory as the working directory, because the status file is
// named by a relative path and would otherwise land wherever the test program was started.
class CallHandlingTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(profile.path());
        // Commands left by an earlier test would be counted in the exact size checks below, so the
        // command queue is emptied here and the callback queue just after it. GetCallback returns
        // 0 for as long as it delivers an entry.
        drain();
        Callback drop;
        while (CallbackQueue::Instance()->GetCallback(drop) == 0) {
        }
        history.entries.clear();
        AppStatus::Clear();
    }
    void TearDown() override
    {
        // The base teardown comes first, while the working directory is still the profile, so a
        // relative write during it stays there. The old directory is then restored for the tests
        // that follow in this process.
        MainWindowTest::TearDown();
        std::filesystem::current_path(oldDir);
    }

    // Keeps only the command types, in order, so that one comparison checks both which commands
    // were sent and their sequence.
    static std::vector<Command::type_e> types(const std::vector<Command>& commands)
    {
        std::vector<Command::type_e> t;
        for (const Command& c : commands)
            t.push_back(c.type);
        return t;
    }

    // Pushes a call state into the real queue and lets the real poll take it.
    void pushState(Callback::ua_state_e state, const AnsiString& caller,
                   const AnsiString& name = "", int scode = 0, int answerAfter = -1,
                   const AnsiString& alertInfo = "")
    {
        // For a closed call the caller argument carries the reason text, as with "Request
        // Terminated" below. The codec is fixed to PCMU, which the history check of the connected
        // call relies on.
        CallbackQueue::Instance()->ChangeCallState(state, caller, name, scode, answerAfter,
                                                   alertInfo, "", -1, "", "", "PCMU");
        waitTaken(state);
    }
    // Matching the state alone could succeed too early when the session already had that state, so
    // the queue must also be drained. A failed ASSERT leaves only this helper: the calling test
    // goes on and fails at its own checks.
    void waitTaken(int state)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return frmMain->Session()->CurrentCall().state == state && queueEmpty(); },
            5000));
    }
    // During a connected call the timer is not consulted, so there the match on the state alone
    // ends the wait.
    static bool queueEmpty()
    {
        // The queue has no size query; the poll stopping shows it found none.
        return !child<QTimer>(frmMain, "tmrCallbackPoll")->isActive() ||
               frmMain->Session()->CurrentCall().connected;
    }

    std::filesystem::path oldDir;
};

TEST(AppStatusOrder, ByPriorityThenIdBytesAndTheHintJoinsAll)
{
    // This test has no fixture to clear the list for it, and the steps below build on each other:
    // each row's expectation includes what the earlier rows left behind.
    AppStatus::Clear();
    struct Step
    {
        const char* id;
        int priority;
        const char* text;
        const char* first;
        const char* hint;
    };
    const Step steps[] = {
        {"FormMain", 0, "Registered", "Registered", "Registered"},
        {"script", 5, "busy", "Registered", "Registered\r\nbusy"},
        {"b", 5, "B", "Registered", "Registered\r\nB\r\nbusy"},
        // Byte order: upper-case letters before lower-case, 0xC3 after both.
        {"\xC3\xA9", 5, "E", "Registered", "Registered\r\nB\r\nbusy\r\nE"},
        {"neg", -1, "first", "first", "first\r\nRegistered\r\nB\r\nbusy\r\nE"},
        // Setting an id again moves it, whatever its old priority.
        {"neg", 9, "last", "Registered", "Registered\r\nB\r\nbusy\r\nE\r\nlast"},
        {"script", 0, "", "Registered", "Registered\r\nB\r\nE\r\nlast"},
        {"missing", 3, "", "Registered", "Registered\r\nB\r\nE\r\nlast"},
    };
    for (const Step& s : steps) {
        // An empty text removes the id, even when the priority differs from the stored one:
        // "script" was set with 5 and goes with 0. For an unknown id such as "missing" it changes
        // nothing.
        AppStatus::Set(s.id, s.priority, s.text);
        EXPECT_EQ(AppStatus::First(), s.first) << s.id;
        EXPECT_EQ(AppStatus::Hint(), s.hint) << s.id;
    }
    for (const char* id : {"FormMain", "b", "\xC3\xA9", "neg"})
        AppStatus::Set(id, 0, "");
    EXPECT_EQ(AppStatus::First(), "");
    EXPECT_EQ(AppStatus::Hint(), "");
}

TEST_F(CallHandlingTest, StatusTextReachesStatusBarAndTrayHintCutTo127)
{
    create();
    SetStatusText("Registered 8713@127.0.0.1");
    // The joined hint is 25 characters of status, CR LF and 200 x, 227 in all. The cut to 127
    // leaves 100 of the x, while the status bar shows the first entry alone.
    AppStatus::Set("plugin", 3, std::string(200, 'x'));
    EXPECT_EQ(statusText().toStdString(), "Registered 8713@127.0.0.1");
    const QString tip = frmMain->Tray()->ToolTip();
    EXPECT_EQ(tip.size(), 127);
    EXPECT_TRUE(tip.startsWith("Registered 8713@127.0.0.1\r\nxxx"));
    SetStatusText("");
    AppStatus::Set("plugin", 3, "");
    EXPECT_TRUE(statusText().isEmpty());
    EXPECT_TRUE(frmMain->Tray()->ToolTip().isEmpty());
}

TEST_F(CallHandlingTest, RingFileByAlertInfo)
{
    create();
    appSettings.Ring.DefaultRing = "default.wav";
    for (int i = 0; i < 8; i++)
        appSettings.Ring.Bellcore[i] = "dr" + std::to_string(i + 1) + ".wav";
    // dr4 gets a file but no entry, and dr3 an entry but no file, so the two ways of falling back
    // to the default ring are tested apart. The digit is one-based: dr4 is index 3.
    appSettings.Ring.Bellcore[3] = "";
    for (const char* present : {"dr1.wav", "dr2.wav", "dr4.wav"})
        std::ofstream(profile.path() + "/" + present) << "x";
    struct Case
    {
        const char* alertInfo;
        const char* ring;
    } const cases[] = {
        {"", "default.wav"},
        {"<http://example.com/Bellcore-dr2>", "dr2.wav"},
        {"bellcore-dr1", "dr1.wav"},
        {"bellcore-dr12", "dr1.wav"},    // one digit only
        {"bellcore-dr3", "default.wav"}, // its file is missing
        {"bellcore-dr4", "default.wav"}, // entry empty
        {"bellcore-dr0", "default.wav"},
        {"bellcore-dr9", "default.wav"},
        {"bellcore-drx", "default.wav"},
        {"bellcore-dr", "default.wav"},
        {"info=alert-internal", "default.wav"},
    };
    // Both spellings of Bellcore match, so letter case does not matter. Digits 0 and 9 lie outside
    // the eight entries and must give the default instead of an index out of bounds.
    for (const Case& c : cases)
        EXPECT_EQ(frmMain->GetRingFile(c.alertInfo), c.ring) << c.alertInfo;
}

TEST(AutoAnswerDelay, LargeValuesClampInsteadOfWrapping)
{
    // 4294968 s used to wrap to 704 ms in 32 bits.
    EXPECT_EQ(AnswerAfterDelayMs(4294968, 0), kMaxTimerMs);
    // The header's value is in seconds and the minimum in milliseconds: 0 s is raised to 1500,
    // while 2 s becomes 2000 and stays, being above the minimum.
    EXPECT_EQ(AnswerAfterDelayMs(0, 1500), 1500u);
    EXPECT_EQ(AnswerAfterDelayMs(2, 1500), 2000u);
    // Span 0 (minimum above maximum): the minimum alone.
    EXPECT_EQ(ConfiguredDelayMs(1000, 999, 12345, 678), 1000u);
    // With equal ends there is one possible result, whatever the random numbers are.
    EXPECT_EQ(ConfiguredDelayMs(0, 0, 0x7FFFFFFF, 0x7FFFFFFF), 0u);
    // glibc's rand() reaches 2^31 - 1: the combination stays unsigned.
    const unsigned d = ConfiguredDelayMs(100, 199, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_GE(d, 100u);
    EXPECT_LE(d, 199u);
    // Even the minimum of 4000000000 ms is more than a timer interval can hold, so any draw from
    // this range ends at the limit.
    EXPECT_EQ(ConfiguredDelayMs(4000000000u, 4294967295u, 0xFFFF, 0xFFFF), kMaxTimerMs);
}

TEST_F(CallHandlingTest, CallButtonMakesCallWithHeadersAndHangupStopsRing)
{
    create();
    appSettings.Calls.ExtraHeaderLines = "X-Test: 1\r\n";
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("  1234  ");
    QTest::mouseClick(child<QToolButton>(frmMain, "btnMakeCall"), Qt::LeftButton);
    std::vector<Command> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, Command::CALL);
    EXPECT_EQ(sent[0].target, "1234");
    EXPECT_EQ(sent[0].extraHeaderLines, "X-Test: 1\r\n");
    // The session records the uri at the click, before the engine has reported anything.
    EXPECT_EQ(frmMain->Session()->CurrentCall().uri, "1234");

    // Not idle: a second click makes no call.
    QTest::mouseClick(child<QToolButton>(frmMain, "btnMakeCall"), Qt::LeftButton);
    EXPECT_TRUE(drain().empty());

    QTest::mouseClick(child<QToolButton>(frmMain, "btnHangup"), Qt::LeftButton);
    EXPECT_EQ(types(drain()), (std::vector<Command::type_e>{Command::HANGUP, Command::STOP_RING}));
    // No closed report has arrived yet, so the call still exists and is only marked as ending.
    EXPECT_TRUE(frmMain->Session()->CurrentCall().disconnecting);
}

TEST_F(CallHandlingTest, PagingBlocksCallsAndAnswerWithoutCallOnlyLogs)
{
    create();
    frmMain->Session()->SetPagingTx(true);
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("1234");
    QTest::mouseClick(child<QToolButton>(frmMain, "btnMakeCall"), Qt::LeftButton);
    EXPECT_TRUE(drain().empty());
    // Answer() needs an incoming call. In state 0 it must send no command and leave just the log
    // line.
    frmMain->Answer();
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(count("Answer: no incoming call, current call.state = 0\n"), 1);
}

TEST_F(CallHandlingTest, CancelledIncomingCallGivesOneMissedEntryAndTheTrayImage)
{
    create();
    // The copy keeps the original image's key, against which both the missed-call image and its
    // later removal are checked.
    const QIcon appIcon = frmMain->Tray()->Icon();
    pushState(Callback::CALL_STATE_INCOMING, "sip:200@127.0.0.1", "<b>x</b>");
    EXPECT_EQ(child<QLabel>(frmMain, "lbl2ndParty")->text(), "sip:200@127.0.0.1");
    EXPECT_EQ(child<QLabel>(frmMain, "lbl2ndPartyDesc")->text(), "<b>x</b>");
    // The caller chooses this name, so it is shown literally; as rich text the tags would be
    // rendered.
    EXPECT_EQ(child<QLabel>(frmMain, "lbl2ndPartyDesc")->textFormat(), Qt::PlainText);
    EXPECT_EQ(callStateText(), "Incoming call");
    // The file holds three fields separated by semicolons: caller, name and state text. After the
    // call closes the first two are empty and the third holds the reason.
    EXPECT_EQ(readFile("myfile.txt"), "sip:200@127.0.0.1;<b>x</b>;Incoming call");
    std::vector<Command> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, Command::START_RING);
    EXPECT_EQ(sent[0].target, "ring.wav");

    // The call ends without having been connected and without a local hangup, which together make
    // it a missed one.
    pushState(Callback::CALL_STATE_CLOSED, "Request Terminated", "", 487);
    EXPECT_EQ(types(drain()), std::vector<Command::type_e>{Command::STOP_RING});
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_TRUE(history.entries[0].incoming);
    EXPECT_EQ(history.entries[0].time, 0);
    EXPECT_EQ(history.entries[0].uri, "200");
    EXPECT_EQ(readFile("myfile.txt"), ";;Request Terminated");
    EXPECT_EQ(callStateText(), "Request Terminated");
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrClearCallState")->isActive());
    // The reason stays readable for 8 seconds before the timer clears it.
    EXPECT_EQ(child<QTimer>(frmMain, "tmrClearCallState")->interval(), 8000);
    EXPECT_FALSE(frmMain->Tray()->Icon().cacheKey() == appIcon.cacheKey());
    EXPECT_TRUE(frmMain->Session()->CurrentCall().uri.empty());

    // Showing the window means the user saw it.
    frmMain->show();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return frmMain->Tray()->Icon().cacheKey() == appIcon.cacheKey(); }, 5000));
}

TEST_F(CallHandlingTest, IncomingCallHungUpLocallyIsNotMissed)
{
    create();
    const qint64 appIcon = frmMain->Tray()->Icon().cacheKey();
    pushState(Callback::CALL_STATE_INCOMING, "sip:200@127.0.0.1");
    // The click marks the call as disconnecting before the closed report arrives, so the same
    // report that would otherwise mean a missed call leaves the tray image alone. Without a reason
    // text there is also nothing to show or to clear later.
    QTest::mouseClick(child<QToolButton>(frmMain, "btnHangup"), Qt::LeftButton);
    pushState(Callback::CALL_STATE_CLOSED, "", "", 0);
    EXPECT_EQ(frmMain->Tray()->Icon().cacheKey(), appIcon);
    EXPECT_TRUE(callStateText().isEmpty());
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrClearCallState")->isActive());
    EXPECT_EQ(readFile("myfile.txt"), ";;");
}

TEST_F(CallHandlingTest, ConnectedOutgoingCallCountsItsTimeAndKeepsTheRecordingName)
{
    create();
    appSettings.uaConf.recording.enabled = true;
    frmMain->MakeCall("abc");
    // Discards the CALL command, so that the RECORD sent on connecting is the only one left to
    // compare.
    drain();
    pushState(Callback::CALL_STATE_OUTGOING, "abc");
    pushState(Callback::CALL_STATE_ESTABLISHED, "abc");
    std::vector<Command> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, Command::RECORD);
    const std::string name = std::filesystem::path(sent[0].target).filename();
    // yyyymmdd_hhnnss_0_ + base64 of "abc"
    ASSERT_EQ(name.size(), 15u + 3u + 4u + 4u) << name;
    // 15 characters of date and time, "_0_", the four base64 characters "YWJj" and ".wav" make 26.
    // The size is asserted first because substr throws when the name is shorter than its start
    // position.
    EXPECT_EQ(name.substr(15), "_0_YWJj.wav");
    EXPECT_EQ(std::filesystem::path(sent[0].target).parent_path(), profile.path() + "/recordings");
    EXPECT_EQ(count("Record file: "), 1);

    // The running time shows once a second while the call lasts.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return callStateText().startsWith("Connected, 00:0"); }, 5000));
    // 19 characters reach just past "00:", so the comparison leaves out the seconds, which keep
    // running.
    EXPECT_EQ(readFile("myfile.txt").substr(0, 19), "abc;;Connected, 00:");
    pushState(Callback::CALL_STATE_CLOSED, "", "", 0);
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_FALSE(history.entries[0].incoming);
    EXPECT_EQ(history.entries[0].uri, "abc");
    EXPECT_GE(history.entries[0].time, 1);
    EXPECT_EQ(history.entries[0].codecName, "PCMU");
    // The name must outlive the call: it still equals the target of the RECORD command after the
    // closed report.
    EXPECT_EQ(frmMain->Session()->CurrentCall().recordFile, sent[0].target);
}

TEST_F(CallHandlingTest, ImmediateAutoRejectRingsNotAndEmptiesTheState)
{
    create();
    appSettings.uaConf.autoAnswer = true;
    appSettings.uaConf.autoAnswerCode = 486;
    // No delay is set here, so the rejection goes out while the report is being handled. The
    // single HANGUP also proves that no START_RING was sent.
    pushState(Callback::CALL_STATE_INCOMING, "sip:200@127.0.0.1");
    std::vector<Command> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, Command::HANGUP);
    EXPECT_EQ(sent[0].sipCode, 486);
    EXPECT_TRUE(callStateText().isEmpty());
}

TEST_F(CallHandlingTest, AnswerAfterUsesTheMinimumAndTheIntercomDevice)
{
    create();
    appSettings.uaConf.autoAnswerCallInfo = true;
    appSettings.uaConf.autoAnswerCallInfoDelayMin = 1500;
    snprintf(appSettings.uaConf.audioCfgPlayIntercom.mod,
             sizeof(appSettings.uaConf.audioCfgPlayIntercom.mod), "%s", "nullaudio");
    // The last argument is the answer-after value, here 0 s. pushState passes -1 when a test gives
    // none.
    pushState(Callback::CALL_STATE_INCOMING, "sip:200@127.0.0.1", "", 0, 0);
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrAutoAnswer")->isActive());
    EXPECT_EQ(child<QTimer>(frmMain, "tmrAutoAnswer")->interval(), 1500);
    EXPECT_EQ(count("Delayed auto answer, time = 1500 ms\n"), 1);
    // Removes what was sent when the call arrived, so that the next drain holds only what the
    // timer's tick sends.
    drain();
    // The timer's own tick answers.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !child<QTimer>(frmMain, "tmrAutoAnswer")->isActive(); }, 5000));
    std::vector<Command> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, Command::ANSWER);
    EXPECT_EQ(sent[0].audioMod, "nullaudio");

    // Closing the first call returns the session to a state from which a second incoming call can
    // set the timer anew. It also keeps waitTaken from matching the first call's state.
    pushState(Callback::CALL_STATE_CLOSED, "", "", 0);
    pushState(Callback::CALL_STATE_INCOMING, "sip:200@127.0.0.1", "", 0, 4294968);
    EXPECT_EQ(child<QTimer>(frmMain, "tmrAutoAnswer")->interval(), 2147483647);
}

TEST_F(CallHandlingTest, StatusFileReplacesALinkInsteadOfWritingThroughIt)
{
    const std::string target = profile.path() + "/elsewhere.txt";
    std::ofstream(target) << "keep";
    // The link name is relative, so it is created in the profile directory, where WriteStatusFile
    // will look for it.
    ASSERT_EQ(symlink(target.c_str(), "myfile.txt"), 0);
    WriteStatusFile("100", "A;B", "Ringback");
    EXPECT_EQ(readFile(target), "keep");
    struct stat st;
    // lstat does not follow links, so a regular file here means that the link itself was replaced.
    ASSERT_EQ(lstat("myfile.txt", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The semicolon in the name becomes a comma, since a semicolon separates the fields and would
    // add a fourth one.
    EXPECT_EQ(readFile("myfile.txt"), "100;A,B;Ringback");
    EXPECT_FALSE(std::filesystem::exists(".myfile.txt.tmp"));
}

// The status file is created as any file of the user's programs: the umask
// takes its bits off 0644, a new write replaces an older file's mode.
TEST_F(CallHandlingTest, StatusFileModeIsTheUmasksShareOf0644)
{
    const struct
    {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {0, 0644}};
    // The file stays in place between the cases, so the last one also shows a mode going from 0600
    // back up to 0644. Worked example: 0644 without the bits of 027 is 0640.
    for (const auto& c : cases) {
        // The umask belongs to the whole process, so it is put back right after the write, before
        // an ASSERT can leave the test.
        const mode_t old = umask(c.umask);
        WriteStatusFile("100", "Desk", "Connected, 00:01");
        umask(old);
        struct stat st;
        ASSERT_EQ(stat("myfile.txt", &st), 0);
        // The mask 07777 drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.umask;
        EXPECT_EQ(readFile("myfile.txt"), "100;Desk;Connected, 00:01");
    }
}

TEST_F(CallHandlingTest, RegistrationTextsAndTheWrongPassword)
{
    create();
    appSettings.uaConf.accounts[0].user = "8713";
    appSettings.uaConf.accounts[0].reg_server = "127.0.0.1:5060";
    struct Case
    {
        Callback::reg_state_e state;
        const char* reason;
        const char* text;
    } const cases[] = {
        {Callback::REG_STATE_REGISTERING, "", "Registering 8713@127.0.0.1:5060"},
        {Callback::REG_STATE_ERROR, "403 Forbidden",
         "Error registering 8713@127.0.0.1:5060 (403 Forbidden)"},
        {Callback::REG_STATE_REGISTERED, "200 OK", "Registered 8713@127.0.0.1:5060"},
        {Callback::REG_STATE_UNREGISTERING, "x", "Unregistering..."},
    };
    for (const Case& c : cases) {
        // Account 0 is the one filled in above. The reason appears in the text for an error only;
        // "200 OK" and "x" must not show.
        CallbackQueue::Instance()->ChangeRegState(0, c.state, c.reason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return statusText().toStdString() == c.text; }, 5000))
            << c.text << " got " << statusText().toStdString();
        EXPECT_EQ(frmMain->Session()->RegistrationState(), c.state);
    }
}

TEST(MessageLogLines, PeerTextIsEscaped)
{
    // The literal is split before "c" because c is a hex digit and would otherwise be read as part
    // of \x7F. Control bytes are escaped, whereas the UTF-8 bytes in the next check pass
    // unchanged.
    EXPECT_EQ(SimpleMessages::EscapeForLog("a\r\nb\x01\x7F"
                                           "c"),
              "a\\r\\nb\\x01\\x7Fc");
    EXPECT_EQ(SimpleMessages::EscapeForLog("\xC3\xA9 ok"), "\xC3\xA9 ok");
}

TEST_F(CallHandlingTest, NotifierShowsPlainTextAndHidesAnswerForOutgoing)
{
    create();
    // The last argument, false, stands for an outgoing call, which can be hung up but not
    // answered.
    frmMain->ShowTrayNotifier("<b>x</b>", "100", false);
    EXPECT_TRUE(frmTrayNotifier->isVisible());
    EXPECT_EQ(frmTrayNotifier->lblDescription->text(), "<b>x</b>");
    EXPECT_EQ(frmTrayNotifier->lblDescription->textFormat(), Qt::PlainText);
    EXPECT_FALSE(frmTrayNotifier->btnAnswer->isVisible());
    EXPECT_TRUE(frmTrayNotifier->btnHangup->isVisible());
    // The popup must not take the keyboard focus from the program the user is working in. Having
    // no parent, it is also a window of its own and is not hidden along with the main window.
    EXPECT_TRUE(frmTrayNotifier->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(frmTrayNotifier->parentWidget(), nullptr);
    int hangups = 0;
    frmTrayNotifier->OnHangup = [&] { hangups++; };
    QTest::mouseClick(frmTrayNotifier->btnHangup, Qt::LeftButton);
    EXPECT_EQ(hangups, 1);
}

} // namespace

// This process's own command line runs once: at the first registration, or at
// the start report of an account that never registers, or when the engine
// could not initialise; the engine's later reports run nothing more.
TEST_F(CallHandlingTest, OwnCommandLineRunsOnceAtTheEnginesFirstReport)
{
    // A regExpires of 0 describes an account that never registers, and calls is the number of CALL
    // commands to "201" expected over the whole list of reports.
    struct Case
    {
        const char* name;
        unsigned regExpires;
        std::vector<std::function<void()>> reports;
        int calls;
    };
    auto registered = [] {
        CallbackQueue::Instance()->ChangeRegState(0, Callback::REG_STATE_REGISTERED, "200 OK");
    };
    auto initialized = [] { CallbackQueue::Instance()->ChangeAppState(Callback::APP_INITIALIZED); };
    auto initFailed = [] { CallbackQueue::Instance()->ChangeAppState(Callback::APP_INIT_FAILED); };
    const Case cases[] = {
        {"registering account, start report only", 60, {initialized}, 0},
        {"registering account, registered twice", 60, {initialized, registered, registered}, 1},
        {"account without registration, started twice", 0, {initialized, initialized}, 1},
        {"initialisation failed", 60, {initFailed}, 1},
    };
    for (const Case& c : cases) {
        // Set before create(), so that the new window already finds the kind of account this case
        // is about.
        appSettings.uaConf.accounts[0].reg_expires = c.regExpires;
        create();
        drain();
        int calls = 0;
        for (const auto& report : c.reports) {
            // The action is set again before each report: only the dispatch's
            // own once-only rule may keep it from running again.
            commandLine.action = CommandLine::Action::CALL;
            commandLine.target = "201";
            // The status bar is emptied first, since the wait below takes any text as the sign
            // that the report was handled; an old one would end it too early.
            child<QStatusBar>(frmMain, "StatusBar")->clearMessage();
            report();
            // Every one of these reports sets a status text once it is taken.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !statusText().isEmpty(); }, 5000)) << c.name;
            for (const Command& cmd : drain())
                if (cmd.type == Command::CALL && cmd.target == "201")
                    calls++;
            // Makes the session idle again. Otherwise the first call would block a second one, and
            // a command line that wrongly ran twice would go unnoticed.
            frmMain->Session()->CurrentCall().Reset();
        }
        EXPECT_EQ(calls, c.calls) << c.name;
        // The command line is global, so its action is cleared before the next window is created.
        // Destroying the forms gives each case a fresh window that has not yet run it.
        commandLine.action = CommandLine::Action::NONE;
        DestroyForms();
    }
}
