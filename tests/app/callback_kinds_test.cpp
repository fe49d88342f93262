// The engine reports other than call states, handed to the real main window
// one by one as its poll does.
#include "app/Application.h"
#include "app/CallSession.h"
#include "app/FormMessage.h"
#include "app/SimpleMessages.h"
#include "app/TrayIcon.h"
#include "buttons/ProgrammableButtons.h"
#include "engine/UaCustomRequests.h"
#include "engine/queues/Callback.h"
#include "engine/queues/ControlQueue.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/MainWindowFixture.h"

#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Feeds hand-made Callback records to DispatchCallback on the real main window, bypassing the
// queue and its timer. The helpers bring the window to a known state and condense what can be seen
// of it into one string for comparison.
class CallbackKindsTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        create();
        // Exactly one contact exists, so index 0 is the only valid one; the cases use 1, 7 and -1
        // as indexes outside the list.
        appSettings.uaConf.contacts.resize(1);
    }
    void TearDown() override
    {
        // Message windows and the request table live outside the main window, so they are emptied
        // separately. The final drain removes commands left in the queue, including those the
        // teardown itself may push.
        SimpleMessages::CloseAll();
        UaCustomRequests::Clear();
        MainWindowTest::TearDown();
        drain();
    }

    // Everything a report may change that a test can see, the log among it:
    // a report that must do nothing leaves all of it as it was.
    std::string snapshot(int requestUid) const
    {
        std::ostringstream s;
        const UaCustomRequests::Request* request = UaCustomRequests::Get(requestUid);
        const CallSession* session = frmMain->Session();
        // The tray icon enters by its cache key, which differs once another icon has been set, so
        // no pixels need comparing here.
        s << callState() << "|" << session->PagingTx().active << "|" << session->AudioErrorCount()
          << "|" << session->Recorder().id << "," << session->Recorder().state << "|"
          << session->CurrentCall().initialRxInvite << "|" << frmMain->Tray()->Icon().cacheKey()
          << "|" << programmableButtons.dialogInfoStates.Get(0) << "|"
          << (request && request->haveReply) << "|" << SimpleMessages::CountWindows() << "|"
          << log();
        return s.str();
    }
    static std::string callState() { return callStateText().toStdString(); }
    // Whether the tray shows the notification icon (the first of the
    // window's icon list) instead of the program's own.
    static bool trayNotifies()
    {
        const ImageList* icons = frmMain->findChild<ImageList*>("imgListIcons");
        if (!icons || icons->images.empty())
            return false;
        // Compares pixels rather than cache keys, because an icon built here from the image list
        // has a key of its own even when it shows the same picture.
        const QImage shown = frmMain->Tray()->Icon().pixmap(16).toImage();
        // The second condition keeps the answer honest should both icons look alike: the
        // notification must also differ from the program's own icon.
        return shown == QIcon(icons->images[0]).pixmap(16).toImage() &&
               shown != Application::Icon().pixmap(16).toImage();
    }
    // The state the cases below start from: no paging, no recorder, no
    // call, no dialog state reported for the contact, the tray without
    // notification. The audio error count only grows: the cases read it
    // against audioErrorsBefore.
    void resetReportedState()
    {
        CallSession* session = frmMain->Session();
        session->SetPagingTx(false);
        // A default RecorderState supplies the values for no recorder, with -1 as the id, which
        // the last case checks.
        session->SetRecorderState(RecorderState().id, RecorderState().state);
        audioErrorsBefore = session->AudioErrorCount();
        session->CurrentCall().Reset();
        programmableButtons.dialogInfoStates.Clear();
        session->SetStateText("");
        // The tray is reset by the same route that changes it: a message waiting report whose
        // count is left at its default takes the notification away.
        Callback noMessages;
        noMessages.type = Callback::MWI_STATE;
        frmMain->DispatchCallback(noMessages);
        // Queue and log are emptied last, so commands and lines caused by the reset itself are not
        // taken for the effect of the report under test.
        drain();
        clearLog();
    }
    // Static, so the check lambdas can read it without capturing the fixture.
    static inline int audioErrorsBefore = 0;
};

// Each report does what its kind is for, seen where it shows: the contact's
// state, the tray, the paging label, the call record, the request table, a
// message window. A report for a contact not in the list, and a kind the
// engine does not produce, change nothing at all, not even the log.
TEST_F(CallbackKindsTest, EachKindDoesItsPartAndUnknownKindsAreDropped)
{
    // Send fills in the uid that the reply case and the snapshots look up later. It has to
    // succeed, or there would be no table entry to receive the reply.
    int uid = -1;
    ASSERT_EQ(UaCustomRequests::Send("sip:1@127.0.0.1", "OPTIONS", "", uid), 0);
    // Takes the OPTIONS command out of the queue, so the drain after SendText finds the message's
    // command alone.
    drain();
    // A message window with one request of its own waiting for its result.
    SimpleMessages::Send("100", "", false);
    TfrmMessage* sender = SimpleMessages::FindByTarget("100");
    ASSERT_NE(sender, nullptr);
    sender->SetText("hello");
    sender->SendText();
    const std::vector<Command> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    // The message window gives its request a uid of its own. The status case sends this uid back
    // to show that the result reaches the window that asked.
    const int messageUid = sent[0].requestUid;
    const auto nothing = [] {};
    // fill prepares the record and may also change the state it meets; check looks at the named
    // effect; quiet adds the demand that the whole snapshot stays equal.
    struct Case
    {
        const char* name;
        int kind;
        std::function<void(Callback&)> fill;
        std::function<void()> check; // the effect the case names
        bool quiet;                  // nothing at all may change
    } const cases[] = {
        {"dialog info", Callback::DLG_INFO_STATE,
         [](Callback& cb) {
             // Contact 0 is the one that exists, so its state goes from -1, the value for nothing
             // reported, to 2.
             cb.contactId = 0;
             cb.dlgInfoState = 2;
         },
         [] { EXPECT_EQ(programmableButtons.dialogInfoStates.Get(0), 2); }, false},
        {"dialog info of a contact gone", Callback::DLG_INFO_STATE,
         [](Callback& cb) {
             cb.contactId = 1;
             cb.dlgInfoState = 1;
         },
         [] {
             EXPECT_EQ(appSettings.uaConf.contacts.size(), 1u);
             EXPECT_EQ(programmableButtons.dialogInfoStates.Get(0), -1);
         },
         true},
        {"dialog info of a negative contact", Callback::DLG_INFO_STATE,
         [](Callback& cb) {
             // A negative index must be turned away just like one past the end.
             cb.contactId = -1;
             cb.dlgInfoState = 1;
         },
         [] { EXPECT_EQ(programmableButtons.dialogInfoStates.Get(0), -1); }, true},
        {"message waiting", Callback::MWI_STATE, [](Callback& cb) { cb.mwiNew = 1; },
         [] { EXPECT_TRUE(trayNotifies()); }, false},
        {"presence of a contact gone", Callback::PRESENCE_STATE,
         [](Callback& cb) {
             cb.contactId = 7;
             cb.presenceState = 1;
         },
         nothing, true},
        {"paging", Callback::PAGING_TX_STATE, [](Callback& cb) { cb.pagingTxActive = true; },
         [] {
             EXPECT_TRUE(frmMain->Session()->PagingTx().active);
             EXPECT_EQ(frmMain->Session()->PagingTx().state, 1);
             EXPECT_EQ(callState(), "Streaming...");
         },
         false},
        {"paging ended", Callback::PAGING_TX_STATE,
         [](Callback& cb) {
             // Paging is switched on first, so that its end has something to undo: the flag, the
             // state number 1 and the label text.
             frmMain->Session()->SetPagingTx(true);
             frmMain->Session()->SetStateText("Streaming...");
             cb.pagingTxActive = false;
         },
         [] {
             EXPECT_FALSE(frmMain->Session()->PagingTx().active);
             EXPECT_EQ(frmMain->Session()->PagingTx().state, 0);
             EXPECT_EQ(callState(), "");
         },
         false},
        {"event talk while idle", Callback::EVENT_TALK,
         [](Callback&) { appSettings.uaConf.answerOnEventTalk = true; },
         [&] { EXPECT_TRUE(drain().empty()); }, true},
        {"never produced", 10,
         [](Callback& cb) {
             // Fields belonging to other kinds are filled on purpose. If the window acted on them
             // despite the unknown kind, the tray or the contact's state would give it away.
             cb.mwiNew = 3;
             cb.contactId = 0;
             cb.dlgInfoState = 2;
         },
         [] {
             EXPECT_FALSE(trayNotifies());
             EXPECT_EQ(programmableButtons.dialogInfoStates.Get(0), -1);
         },
         true},
        {"initial invite", Callback::CALL_INITIAL_RX_INVITE,
         [](Callback& cb) { cb.initialRxInvite = "INVITE x"; },
         [] { EXPECT_EQ(frmMain->Session()->CurrentCall().initialRxInvite, "INVITE x"); }, false},
        {"audio error", Callback::AUDIO_ERROR, [](Callback&) {},
         [] { EXPECT_EQ(frmMain->Session()->AudioErrorCount(), audioErrorsBefore + 1); }, false},
        {"custom request reply", Callback::CUSTOM_REQUEST_STATUS,
         [uid](Callback& cb) {
             // The uid ties the reply to the request sent at the start of the test; the status
             // code and the full reply text are stored in that table entry.
             cb.requestUid = uid;
             cb.scode = 200;
             cb.replyText = "SIP/2.0 200 OK";
         },
         [uid] {
             const UaCustomRequests::Request* request = UaCustomRequests::Get(uid);
             ASSERT_NE(request, nullptr);
             EXPECT_TRUE(request->haveReply);
             EXPECT_EQ(request->sipStatusCode, 200);
             EXPECT_EQ(request->replyText, "SIP/2.0 200 OK");
         },
         false},
        {"message", Callback::MESSAGE_RECEIVED,
         [](Callback& cb) {
             cb.caller = "sip:5@127.0.0.1";
             cb.messageContentType = "text/plain";
             cb.messageBody = "ring me";
         },
         [] {
             // No window for this caller was opened beforehand, so finding a visible one shows
             // that the report itself opened it.
             TfrmMessage* w = SimpleMessages::FindByTarget("sip:5@127.0.0.1");
             ASSERT_NE(w, nullptr);
             EXPECT_TRUE(w->isVisible());
             EXPECT_NE(w->memoMain->toPlainText().indexOf("ring me"), -1)
                 << w->memoMain->toPlainText().toStdString();
         },
         false},
        {"message status", Callback::MESSAGE_STATUS,
         [messageUid](Callback& cb) {
             cb.requestUid = messageUid;
             cb.scode = 404;
             cb.reason = "Not Found";
         },
         [sender] {
             const QString shown = sender->memoMain->toPlainText();
             EXPECT_NE(shown.indexOf("Received SIP/404 answer, Not Found"), -1)
                 << shown.toStdString();
         },
         false},
        {"recorder", Callback::RECORDER_STATE,
         [](Callback& cb) {
             // Both numbers differ from the reset state, so a report that was dropped could not
             // pass the check.
             cb.recorderId = 4;
             cb.recorderState = 1;
         },
         [] {
             EXPECT_EQ(frmMain->Session()->Recorder().id, 4);
             EXPECT_EQ(frmMain->Session()->Recorder().state, 1);
         },
         false},
        {"above the last kind", 17,
         [](Callback& cb) {
             cb.pagingTxActive = true;
             cb.mwiNew = 3;
         },
         [] {
             EXPECT_FALSE(frmMain->Session()->PagingTx().active);
             EXPECT_FALSE(trayNotifies());
         },
         true},
        {"far above", 255,
         [](Callback& cb) {
             cb.recorderId = 9;
             cb.recorderState = 2;
         },
         [] { EXPECT_EQ(frmMain->Session()->Recorder().id, -1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: reset first, then fill, then the snapshot. State that fill sets up is
        // thus part of the "before" picture, and only the dispatch lies between the two snapshots.
        resetReportedState();
        Callback cb;
        // The cast lets the table carry numbers that have no enumerator, such as 17 and 255.
        cb.type = static_cast<Callback::type_e>(c.kind);
        c.fill(cb);
        const std::string before = snapshot(uid);
        frmMain->DispatchCallback(cb);
        c.check();
        if (c.quiet) {
            EXPECT_EQ(snapshot(uid), before);
        }
    }
}

// The start reports, "talk", an audio error and a message's tone, each
// with what the window pushes to the engine and what it shows.
TEST_F(CallbackKindsTest, ReportsPushTheirCommandsAndShowTheirTexts)
{
    // The start reports must push the slider positions to the engine, so two different values are
    // set to show that microphone goes to TX and speaker to RX. The drain after them discards
    // whatever moving the sliders queued.
    child<QSlider>(frmMain, "trbarSoftvolMic")->setValue(100);
    child<QSlider>(frmMain, "trbarSoftvolSpeaker")->setValue(150);
    drain();
    // The tone has to exist as a file in the profile folder for PLAY to be pushed. Its content
    // does not matter here, as no engine plays it; gone.wav is left out to get the log line
    // instead.
    std::ofstream(profile.file("pluck.wav")) << "x";
    // A row's commands must match exactly and in order, so an empty list means that nothing may be
    // pushed. A null status or log line only skips that check.
    struct Case
    {
        const char* name;
        std::function<void(Callback&)> setUp; // the report, and the state it meets
        std::vector<std::string> commands;    // "KIND value"
        const char* status;                   // nullptr: not looked at
        const char* logLine;                  // nullptr: none expected
    } const cases[] = {
        {"started, account with a user",
         [](Callback& cb) {
             cb.type = Callback::APP_STATE;
             cb.appState = Callback::APP_INITIALIZED;
             appSettings.uaConf.accounts[0].user = "8713";
             appSettings.uaConf.accounts[0].reg_server = "pbx.example";
         },
         {"SET_SOFTVOL_TX 100", "SET_SOFTVOL_RX 150"},
         "Initialized: 8713@pbx.example",
         nullptr},
        {"started, account without a user",
         [](Callback& cb) {
             cb.type = Callback::APP_STATE;
             cb.appState = Callback::APP_INITIALIZED;
             appSettings.uaConf.accounts[0].user = "";
         },
         {"SET_SOFTVOL_TX 100", "SET_SOFTVOL_RX 150"},
         "Initialized: pbx.example",
         nullptr},
        {"initialisation failed",
         [](Callback& cb) {
             cb.type = Callback::APP_STATE;
             cb.appState = Callback::APP_INIT_FAILED;
         },
         {},
         "Failed to init application",
         nullptr},
        {"start failed",
         [](Callback& cb) {
             cb.type = Callback::APP_STATE;
             cb.appState = Callback::APP_START_FAILED;
         },
         {},
         "Failed to start application",
         nullptr},
        {"talk answers when allowed",
         [](Callback& cb) {
             cb.type = Callback::EVENT_TALK;
             // Set here because the loop resets the call before each row; "talk" needs an incoming
             // call to answer.
             frmMain->Session()->CurrentCall().incoming = true;
             appSettings.uaConf.answerOnEventTalk = true;
         },
         {"ANSWER"},
         nullptr,
         nullptr},
        {"talk is only logged otherwise",
         [](Callback& cb) {
             cb.type = Callback::EVENT_TALK;
             frmMain->Session()->CurrentCall().incoming = true;
             // Written out although it may look like a default, because the row before has
             // switched the option on.
             appSettings.uaConf.answerOnEventTalk = false;
         },
         {},
         nullptr,
         "Ignoring \"Event: talk\" (enable in configuration)\n"},
        {"audio error ends the call",
         [](Callback& cb) {
             cb.type = Callback::AUDIO_ERROR;
             // The option alone decides: the call was just reset, and HANGUP is still expected in
             // the queue.
             appSettings.Calls.DisconnectCallOnAudioError = true;
         },
         {"HANGUP"},
         nullptr,
         "Disconnecting call on audio error\n"},
        {"audio error kept",
         [](Callback& cb) {
             cb.type = Callback::AUDIO_ERROR;
             appSettings.Calls.DisconnectCallOnAudioError = false;
         },
         {},
         nullptr,
         nullptr},
        {"message with its tone",
         [](Callback& cb) {
             cb.type = Callback::MESSAGE_RECEIVED;
             cb.caller = "sip:6@127.0.0.1";
             appSettings.Messages.Ring = "pluck.wav";
         },
         {"PLAY pluck.wav"},
         nullptr,
         nullptr},
        {"message tone missing",
         [](Callback& cb) {
             cb.type = Callback::MESSAGE_RECEIVED;
             cb.caller = "sip:7@127.0.0.1";
             appSettings.Messages.Ring = "gone.wav";
         },
         {},
         nullptr,
         "Ring file (gone.wav) for MESSAGE not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain->Session()->CurrentCall().Reset();
        // Disabled before every row, so a menu found enabled afterwards was enabled by the report.
        child<QMenu>(frmMain, "miSettings")->setEnabled(false);
        // Cleared after the other preparations, so the count of a log line covers only what the
        // row causes.
        clearLog();
        Callback cb;
        c.setUp(cb);
        frmMain->DispatchCallback(cb);
        std::vector<std::string> commands;
        for (const Command& cmd : drain()) {
            // Turns each command into the form the table uses, adding a value only for kinds that
            // carry one of interest: a volume of 100 gives "SET_SOFTVOL_TX 100", while ANSWER and
            // HANGUP stay bare names.
            std::string text = Command::TypeName(cmd.type);
            if (cmd.type == Command::SET_SOFTVOL_TX || cmd.type == Command::SET_SOFTVOL_RX)
                text += " " + std::to_string(cmd.softvolValue);
            else if (cmd.type == Command::PLAY)
                text += " " + cmd.target;
            commands.push_back(text);
        }
        EXPECT_EQ(commands, c.commands);
        if (c.status) {
            // Rows with a status text are the start reports, so the menu is checked along with it.
            // A failed initialisation enables the menu just as a successful one does.
            EXPECT_EQ(statusText().toStdString(), c.status);
            // A start that failed leaves the menu as it was.
            EXPECT_EQ(child<QMenu>(frmMain, "miSettings")->isEnabled(),
                      cb.appState != Callback::APP_START_FAILED);
        }
        if (c.logLine) {
            // Exactly one occurrence is asked for, so a line logged twice fails as well as a
            // missing one; the log is printed on failure.
            EXPECT_EQ(count(c.logLine), 1) << log();
        }
    }
}

} // namespace
