// The engine reports other than call states, handed to the real main window
// one by one as its poll does.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/CallState.h"
#include "app/SimpleMessages.h"
#include "app/TrayIcon.h"
#include "engine/UaCustomRequests.h"
#include "engine/queues/Callback.h"
#include "engine/queues/ControlQueue.h"
#include "tests/app/MainWindowFixture.h"

namespace {

class CallbackKindsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        currentCall.Reset();
        pagingTxState = PagingTxState();
        recorderState = RecorderState();
        audioErrorCount = 0;
        create();
        appSettings.uaConf.contacts.resize(1);
    }
    void TearDown() override
    {
        SimpleMessages::CloseAll();
        UaCustomRequests::Clear();
        MainWindowTest::TearDown();
        currentCall.Reset();
        pagingTxState = PagingTxState();
        Command c;
        while (ControlQueue::Instance()->GetCommand(c) == 0) {
        }
    }

    // Everything a report may change that a test can see.
    std::string snapshot(int requestUid) const
    {
        std::ostringstream s;
        const UaCustomRequests::Request* request = UaCustomRequests::Get(requestUid);
        s << frmMain->lblCallState->text().toStdString() << "|" << pagingTxState.active << "|" << audioErrorCount << "|"
          << recorderState.id << "," << recorderState.state << "|" << currentCall.initialRxInvite << "|"
          << frmMain->Tray()->Icon().cacheKey() << "|" << appSettings.uaConf.contacts[0].dialogInfoState << "|"
          << (request && request->haveReply) << "|" << log();
        return s.str();
    }
};

TEST_F(CallbackKindsTest, EachKindDoesItsPartAndUnknownKindsAreDropped)
{
    int uid = -1;
    ASSERT_EQ(UaCustomRequests::Send("sip:1@127.0.0.1", "OPTIONS", "", uid), 0);
    struct Case
    {
        const char* name;
        int kind;
        std::function<void(Callback&)> fill;
        bool changes;
    } const cases[] = {
        {"dialog info", Callback::DLG_INFO_STATE, [](Callback& cb) { cb.contactId = 0; cb.dlgInfoState = 2; }, true},
        {"dialog info of a contact gone", Callback::DLG_INFO_STATE,
         [](Callback& cb) { cb.contactId = 1; cb.dlgInfoState = 1; }, false},
        {"dialog info of a negative contact", Callback::DLG_INFO_STATE,
         [](Callback& cb) { cb.contactId = -1; cb.dlgInfoState = 1; }, false},
        {"message waiting", Callback::MWI_STATE, [](Callback& cb) { cb.mwiNew = 1; }, true},
        {"presence of a contact gone", Callback::PRESENCE_STATE,
         [](Callback& cb) { cb.contactId = 7; cb.presenceState = 1; }, false},
        {"paging", Callback::PAGING_TX_STATE, [](Callback& cb) { cb.pagingTxActive = true; }, true},
        {"event talk while idle", Callback::EVENT_TALK, [](Callback&) {}, false},
        {"never produced", 10, [](Callback& cb) { cb.mwiNew = 3; cb.contactId = 0; }, false},
        {"initial invite", Callback::CALL_INITIAL_RX_INVITE, [](Callback& cb) { cb.initialRxInvite = "INVITE x"; },
         true},
        {"audio error", Callback::AUDIO_ERROR, [](Callback&) {}, true},
        {"custom request reply", Callback::CUSTOM_REQUEST_STATUS,
         [uid](Callback& cb) { cb.requestUid = uid; cb.scode = 200; }, true},
        {"message", Callback::MESSAGE_RECEIVED,
         [](Callback& cb) { cb.caller = "sip:5@127.0.0.1"; cb.messageContentType = "text/plain"; cb.messageBody = "x"; },
         true},
        {"message status", Callback::MESSAGE_STATUS, [](Callback& cb) { cb.requestUid = 99; cb.scode = 200; }, true},
        {"recorder", Callback::RECORDER_STATE, [](Callback& cb) { cb.recorderId = 4; cb.recorderState = 1; }, true},
        {"above the last kind", 17, [](Callback& cb) { cb.pagingTxActive = true; cb.mwiNew = 3; }, false},
        {"far above", 255, [](Callback& cb) { cb.recorderId = 9; cb.recorderState = 2; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Callback cb;
        cb.type = static_cast<Callback::type_e>(c.kind);
        c.fill(cb);
        const std::string before = snapshot(uid);
        frmMain->DispatchCallback(cb);
        const std::string after = snapshot(uid);
        if (c.changes) {
            EXPECT_NE(before, after);
        } else {
            EXPECT_EQ(before, after);
        }
    }
    EXPECT_EQ(appSettings.uaConf.contacts[0].dialogInfoState, 2);
    EXPECT_EQ(recorderState.id, 4);
    EXPECT_EQ(audioErrorCount, 1);
    EXPECT_EQ(frmMain->lblCallState->text().toStdString(), "Streaming...");
}

// The start reports, "talk", an audio error and a message's tone, each
// with what the window pushes to the engine and what it shows.
TEST_F(CallbackKindsTest, ReportsPushTheirCommandsAndShowTheirTexts)
{
    frmMain->trbarSoftvolMic->setValue(100);
    frmMain->trbarSoftvolSpeaker->setValue(150);
    Command drop;
    while (ControlQueue::Instance()->GetCommand(drop) == 0) {
    }
    std::ofstream(profile.file("pluck.wav")) << "x";
    struct Case
    {
        const char* name;
        std::function<void(Callback&)> setUp;  // the report, and the state it meets
        std::vector<std::string> commands;     // "KIND value"
        const char* status;                    // nullptr: not looked at
        const char* logLine;                   // nullptr: none expected
    } const cases[] = {
        {"started, account with a user",
         [](Callback& cb) {
             cb.type = Callback::APP_STATE;
             cb.appState = Callback::APP_INITIALIZED;
             appSettings.uaConf.accounts[0].user = "8713";
             appSettings.uaConf.accounts[0].reg_server = "pbx.example";
         },
         {"SET_SOFTVOL_TX 100", "SET_SOFTVOL_RX 150"}, "Initialized: 8713@pbx.example", nullptr},
        {"started, account without a user",
         [](Callback& cb) {
             cb.type = Callback::APP_STATE;
             cb.appState = Callback::APP_INITIALIZED;
             appSettings.uaConf.accounts[0].user = "";
         },
         {"SET_SOFTVOL_TX 100", "SET_SOFTVOL_RX 150"}, "Initialized: pbx.example", nullptr},
        {"initialisation failed",
         [](Callback& cb) {
             cb.type = Callback::APP_STATE;
             cb.appState = Callback::APP_INIT_FAILED;
         },
         {}, "Failed to init application", nullptr},
        {"start failed",
         [](Callback& cb) {
             cb.type = Callback::APP_STATE;
             cb.appState = Callback::APP_START_FAILED;
         },
         {}, "Failed to start application", nullptr},
        {"talk answers when allowed",
         [](Callback& cb) {
             cb.type = Callback::EVENT_TALK;
             currentCall.incoming = true;
             appSettings.uaConf.answerOnEventTalk = true;
         },
         {"ANSWER"}, nullptr, nullptr},
        {"talk is only logged otherwise",
         [](Callback& cb) {
             cb.type = Callback::EVENT_TALK;
             currentCall.incoming = true;
             appSettings.uaConf.answerOnEventTalk = false;
         },
         {}, nullptr, "Ignoring \"Event: talk\" (enable in configuration)\n"},
        {"audio error ends the call",
         [](Callback& cb) {
             cb.type = Callback::AUDIO_ERROR;
             appSettings.Calls.DisconnectCallOnAudioError = true;
         },
         {"HANGUP"}, nullptr, "Disconnecting call on audio error\n"},
        {"audio error kept",
         [](Callback& cb) {
             cb.type = Callback::AUDIO_ERROR;
             appSettings.Calls.DisconnectCallOnAudioError = false;
         },
         {}, nullptr, nullptr},
        {"message with its tone",
         [](Callback& cb) {
             cb.type = Callback::MESSAGE_RECEIVED;
             cb.caller = "sip:6@127.0.0.1";
             appSettings.Messages.Ring = "pluck.wav";
         },
         {"PLAY pluck.wav"}, nullptr, nullptr},
        {"message tone missing",
         [](Callback& cb) {
             cb.type = Callback::MESSAGE_RECEIVED;
             cb.caller = "sip:7@127.0.0.1";
             appSettings.Messages.Ring = "gone.wav";
         },
         {}, nullptr, "Ring file (gone.wav) for MESSAGE not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        currentCall.Reset();
        frmMain->miSettings->setEnabled(false);
        clearLog();
        Callback cb;
        c.setUp(cb);
        frmMain->DispatchCallback(cb);
        std::vector<std::string> commands;
        Command cmd;
        while (ControlQueue::Instance()->GetCommand(cmd) == 0) {
            std::string text = Command::TypeName(cmd.type);
            if (cmd.type == Command::SET_SOFTVOL_TX || cmd.type == Command::SET_SOFTVOL_RX)
                text += " " + std::to_string(cmd.softvolValue);
            else if (cmd.type == Command::PLAY)
                text += " " + cmd.target;
            commands.push_back(text);
        }
        EXPECT_EQ(commands, c.commands);
        if (c.status) {
            EXPECT_EQ(frmMain->StatusBar->currentMessage().toStdString(), c.status);
            // A start that failed leaves the menu as it was.
            EXPECT_EQ(frmMain->miSettings->isEnabled(), cb.appState != Callback::APP_START_FAILED);
        }
        if (c.logLine) {
            EXPECT_EQ(count(c.logLine), 1) << log();
        }
    }
}

} // namespace
