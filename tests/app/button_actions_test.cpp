// The programmable-button dispatcher against a recording host: what each
// of the 31 types does (commands queued for the engine, calls into the main
// window, log lines), the number rule with the BLF override and the in-call
// action, the script hook that suppresses everything, and Hold/Mute/Mute
// ring state.

#include "app/ButtonActions.h"
#include "buttons/ButtonConf.h"
#include "config/Log.h"
#include "config/Settings.h"
#include "engine/queues/Call.h"
#include "engine/queues/Command.h"
#include "engine/queues/ControlQueue.h"
#include "tests/support/CommandDrain.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Stands in for the main window. The getters return fields that a test can set and record nothing;
// every action appends one string, its name followed by its arguments, so a test can compare a
// whole click, order included.
class RecordingHost : public ButtonActionHost
{
  public:
    Call call;
    bool paging = false;
    bool hasContact = false;
    AnsiString contactFile;
    AnsiString peerUri = "sip:55@host";
    // With the hint as the default, an idle Transfer click finds no target and queues nothing.
    AnsiString transferText = kTransferHint;
    AnsiString callUriText = "typed";
    bool scriptSetsHandled = false;
    std::vector<std::string> calls;

    const Call& CurrentCall() const override { return call; }
    bool PagingTxActive() const override { return paging; }
    bool HasPeerContact() const override { return hasContact; }
    AnsiString PeerContactFile() const override { return contactFile; }
    AnsiString PeerUri() const override { return peerUri; }
    void RunScript(int source, int srcId, const AnsiString& file, bool* handled,
                   bool logRun) override
    {
        // Source, id and file, with "log" at the end only when the run is to be logged, as in
        // "RunScript 0 42 b.lua log".
        calls.push_back("RunScript " + std::to_string(source) + " " + std::to_string(srcId) + " " +
                        file + (logRun ? " log" : ""));
        // The flag is written only on request; otherwise it keeps the value the caller gave it,
        // which lets the button's action go on.
        if (scriptSetsHandled)
            *handled = true;
    }
    void DialString(const AnsiString& d) override { calls.push_back("DialString " + d); }
    void MakeCallIfIdle(const AnsiString& t) override { calls.push_back("MakeCallIfIdle " + t); }
    void RedialLast() override { calls.push_back("RedialLast"); }
    void Hangup() override { calls.push_back("Hangup"); }
    void HttpQueryForCall() override { calls.push_back("HttpQueryForCall"); }
    void OpenAccessUrl() override { calls.push_back("OpenAccessUrl"); }
    void ExecuteCommand(const AnsiString& p, const AnsiString& a) override
    {
        calls.push_back("ExecuteCommand " + p + " " + a);
    }
    void AddEditContact(const AnsiString& n) override { calls.push_back("AddEditContact " + n); }
    void ShowPeerContactPopup() override { calls.push_back("ShowPeerContactPopup"); }
    void OpenContactFile(const AnsiString& f) override { calls.push_back("OpenContactFile " + f); }
    void StartRecording() override { calls.push_back("StartRecording"); }
    void SendTextMessage(const AnsiString& t) override { calls.push_back("SendTextMessage " + t); }
    AnsiString TransferText() const override { return transferText; }
    AnsiString CallUriText() const override { return callUriText; }
    void UpdateBtnState(Button::Type type, bool down) override
    {
        // The type is recorded as its number, so Hold reads "UpdateBtnState 6 up" and Mute uses 9.
        calls.push_back("UpdateBtnState " + std::to_string(type) + (down ? " down" : " up"));
    }
    void SetMuteRing(bool m) override { calls.push_back(m ? "SetMuteRing on" : "SetMuteRing off"); }
    void StopRinging() override { calls.push_back("StopRinging"); }
    void ShowSettings() override { calls.push_back("ShowSettings"); }
    void Minimize() override { calls.push_back("Minimize"); }
    void ShowLog() override { calls.push_back("ShowLog"); }
    void Exit() override { calls.push_back("Exit"); }
    void RestartUa() override { calls.push_back("RestartUa"); }
};

// Holds one button configuration and the recording host. The command queue, the log callback and
// appSettings are shared by the whole process, so they are put back around each test.
class ButtonActions : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Commands left in the queue by an earlier test would be counted as this test's own.
        DrainCommands();
        CLog::Instance()->callbackLog = [this](const char* text) { logLines.push_back(text); };
        // The values differ from field to field, so a command filled from the wrong field shows up
        // in the comparisons.
        conf.number = "123";
        conf.arg1 = "--x [number]";
        conf.script = "b.lua";
        conf.pagingTxWaveFile = "w.wav";
        conf.pagingTxCodec = "PCMU";
        conf.pagingTxPtime = 40;
        conf.audioRxMod = "rxmod";
        conf.audioRxDev = "rxdev";
        conf.audioTxMod = "txmod";
        conf.audioTxDev = "txdev";
    }
    void TearDown() override
    {
        // The callback captures this fixture and must not outlive it.
        CLog::Instance()->callbackLog = nullptr;
        appSettings = Settings();
        DrainCommands();
    }
    // Only the type changes here; other changes to conf stay for later clicks in the same test.
    // The id 42 comes back in the log lines and script calls, and an empty hook name runs no hook.
    void click(Button::Type type, bool down = false, int dlgInfoState = 0,
               const AnsiString& hook = "")
    {
        conf.type = type;
        RunButtonAction(host, hook, 42, conf, down, dlgInfoState);
    }
    std::string log() const
    {
        std::string all;
        for (const std::string& l : logLines)
            all += l;
        return all;
    }

    RecordingHost host;
    ButtonConf conf;
    std::vector<std::string> logLines;
};

// What one idle click must cause. An empty logLine means the log is not checked, not that it has
// to be empty.
struct TypeCase
{
    Button::Type type;
    std::vector<std::string> calls;
    std::vector<Command::type_e> commands;
    std::string logLine;
};

// GoogleTest finds this by argument lookup and prints the type number for a failed case, where it
// would otherwise dump the struct's bytes.
void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << "type " << static_cast<int>(c.type);
}

class EachType : public ButtonActions, public ::testing::WithParamInterface<TypeCase>
{
};

// Calls and command types are compared as whole lists, so an extra one fails as well as a missing
// one. The log line only has to occur somewhere.
TEST_P(EachType, IdleClickDoesItsAction)
{
    const TypeCase& c = GetParam();
    click(c.type);
    EXPECT_EQ(host.calls, c.calls);
    std::vector<Command::type_e> kinds;
    for (const Command& cmd : DrainCommands())
        kinds.push_back(cmd.type);
    EXPECT_EQ(kinds, c.commands);
    if (!c.logLine.empty()) {
        EXPECT_NE(log().find(c.logLine), std::string::npos) << log();
    }
}

using C = Command;
// The rows rely on the defaults of the host and of SetUp: no call, no contact, the hint in the
// transfer box. That is why Transfer and Contact file do nothing here. Execute hands over
// "[number]" unreplaced, and the last row casts 31, which has no type of its own, to reach the
// unhandled case.
const TypeCase kTypes[] = {
    {Button::DISABLED, {}, {}, "Button with id = 42 is disabled\n"},
    {Button::SPEED_DIAL, {"MakeCallIfIdle 123"}, {}, ""},
    {Button::BLF, {"MakeCallIfIdle 123"}, {}, ""},
    {Button::DTMF, {"DialString 123"}, {}, ""},
    {Button::REDIAL, {"RedialLast"}, {}, ""},
    {Button::TRANSFER, {}, {}, ""},
    {Button::HOLD, {"UpdateBtnState 6 up"}, {C::HOLD}, ""},
    {Button::RE_REGISTER, {}, {C::REREGISTER}, ""},
    {Button::MWI, {"MakeCallIfIdle 123"}, {}, ""},
    {Button::MUTE, {"UpdateBtnState 9 up"}, {C::MUTE}, ""},
    {Button::MUTE_RING, {"UpdateBtnState 10 up", "SetMuteRing off"}, {}, ""},
    {Button::CONTACT_NOTE, {"AddEditContact sip:55@host"}, {}, ""},
    {Button::HTTP_QUERY, {"HttpQueryForCall"}, {}, ""},
    {Button::PRESENCE, {"MakeCallIfIdle 123"}, {}, ""},
    {Button::UNREGISTER, {}, {C::UNREGISTER}, ""},
    {Button::EXECUTE, {"ExecuteCommand 123 --x [number]"}, {}, ""},
    {Button::PAGING, {}, {C::PAGING_TX}, ""},
    {Button::SCRIPT, {"RunScript 0 42 b.lua log"}, {}, ""},
    {Button::SIP_ACCESS_URL, {"OpenAccessUrl"}, {}, ""},
    {Button::SWITCH_AUDIO_SOURCE, {}, {C::SWITCH_AUDIO_SOURCE}, ""},
    {Button::SWITCH_AUDIO_OUTPUT, {}, {C::SWITCH_AUDIO_PLAYER}, ""},
    {Button::HANGUP, {"Hangup"}, {}, ""},
    {Button::SHOW_SETTINGS, {"ShowSettings"}, {}, ""},
    {Button::MINIMIZE, {"Minimize"}, {}, ""},
    {Button::SHOW_LOG, {"ShowLog"}, {}, ""},
    {Button::EXIT, {"Exit"}, {}, ""},
    {Button::CONTACT_FILE, {}, {}, ""},
    {Button::UA_RESTART, {"RestartUa"}, {}, ""},
    {Button::SEND_TEXT_MESSAGE, {"SendTextMessage 123"}, {}, ""},
    {Button::START_RECORDING, {"StartRecording"}, {}, ""},
    {Button::PAUSE_RECORDING, {}, {}, "RECORD_PAUSE: not recording\n"},
    {static_cast<Button::Type>(31), {}, {}, "Unhandled BTN type = 31\n"},
};

// The number makes each test name unique, which GoogleTest requires, from Type0 to Type31.
INSTANTIATE_TEST_SUITE_P(Types, EachType, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

// A disabled button shows that the hook runs before the type is looked at: its log line is missing
// once the hook has set handled.
TEST_F(ButtonActions, HookThatSetsHandledSuppressesEvenTheDisabledLine)
{
    host.scriptSetsHandled = true;
    click(Button::DISABLED, false, 0, "hook.lua");
    EXPECT_EQ(host.calls, std::vector<std::string>{"RunScript 0 42 hook.lua log"});
    EXPECT_EQ(log().find("disabled"), std::string::npos);
    click(Button::RE_REGISTER, false, 0, "hook.lua");
    EXPECT_TRUE(DrainCommands().empty());
}

TEST_F(ButtonActions, HookThatLeavesHandledLetsTheActionRun)
{
    click(Button::HANGUP, false, 0, "hook.lua");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"RunScript 0 42 hook.lua log", "Hangup"}));
}

// State 2 takes the early override and dials 500. State 3 would take the confirmed one, but that
// is not active, so 123 stays; state 7 has no override here.
TEST_F(ButtonActions, BlfOverrideOfTheShownState)
{
    conf.blfOverrideEarly.active = true;
    conf.blfOverrideEarly.number = "500";
    conf.blfOverrideConfirmed.number = "600"; // not active
    click(Button::BLF, false, 2);
    click(Button::BLF, false, 3);
    click(Button::BLF, false, 7);
    // A Speed Dial button never takes the BLF override.
    click(Button::SPEED_DIAL, false, 2);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"MakeCallIfIdle 500", "MakeCallIfIdle 123",
                                                    "MakeCallIfIdle 123", "MakeCallIfIdle 123"}));
}

TEST_F(ButtonActions, DuringACallDigitsAreFilteredAndTransferIsBlind)
{
    host.call.connected = true;
    conf.number = "12#x";
    conf.blfDtmfPrefixDuringCall = "*2";
    conf.blfActionDuringCall = ButtonConf::BLF_IN_CALL_DTMF;
    // The "x" is no dialling digit and is dropped from "12#x"; the prefix "*2" goes in front,
    // giving "*212#". A Speed Dial button follows the in-call action too.
    click(Button::SPEED_DIAL);
    EXPECT_EQ(host.calls, std::vector<std::string>{"DialString *212#"});

    // Cleared so that the empty list further down proves that neither the transfer nor the last
    // click reached the host.
    host.calls.clear();
    conf.blfActionDuringCall = ButtonConf::BLF_IN_CALL_TRANSFER;
    click(Button::PRESENCE);
    const std::vector<Command> cmds = DrainCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].type, Command::TRANSFER);
    // A transfer takes the number as it stands, "x" included; the filter is for tones only.
    EXPECT_EQ(cmds[0].target, "12#x");
    EXPECT_TRUE(host.calls.empty());

    conf.blfActionDuringCall = ButtonConf::BLF_IN_CALL_NONE;
    click(Button::BLF);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(DrainCommands().empty());
}

TEST_F(ButtonActions, HoldAndMuteFollowTheButtonOnlyDuringACall)
{
    // Without a call the pressed button is not honoured: the command carries false and the button
    // is set back to up.
    click(Button::HOLD, /*down*/ true);
    std::vector<Command> cmds = DrainCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_FALSE(cmds[0].state);
    EXPECT_EQ(host.calls.back(), "UpdateBtnState 6 up");

    // Progress alone counts as a call, before it is connected, so Mute now follows the button.
    host.call.progress = true;
    click(Button::MUTE, true);
    cmds = DrainCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].type, Command::MUTE);
    EXPECT_TRUE(cmds[0].state);
    EXPECT_EQ(host.calls.back(), "UpdateBtnState 9 down");
}

// Without an incoming call just the button and the mute flag change. With one, stopping the
// ringing comes last.
TEST_F(ButtonActions, MuteRingStopsOnlyARingingIncomingCall)
{
    click(Button::MUTE_RING, true);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"UpdateBtnState 10 down", "SetMuteRing on"}));
    host.calls.clear();
    host.call.incoming = true;
    click(Button::MUTE_RING, true);
    EXPECT_EQ(host.calls.back(), "StopRinging");
}

// Both clicks run before the queue is read, so a single command means that the empty box queued
// nothing and the filled one did.
TEST_F(ButtonActions, TransferTakesTheBoxUnlessItShowsTheHint)
{
    host.transferText = "";
    click(Button::TRANSFER);
    host.transferText = "sip:7@h";
    click(Button::TRANSFER);
    const std::vector<Command> cmds = DrainCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].target, "sip:7@h");
}

// Paging is refused in two separate cases, a stream already running and a call, and each refusal
// writes one log line.
TEST_F(ButtonActions, PagingWhileBusyOnlyLogs)
{
    host.paging = true;
    click(Button::PAGING);
    host.paging = false;
    // A call counts as busy by its URI alone; neither connected nor progress is set here.
    host.call.uri = "sip:1@h";
    click(Button::PAGING);
    EXPECT_TRUE(DrainCommands().empty());
    EXPECT_EQ(logLines.size(), 2u);
    EXPECT_NE(log().find("Could not start streaming - call or streaming already running\n"),
              std::string::npos);

    // With the URI gone the same click queues the command, filled with the number and the wave
    // file, codec and packet time from conf.
    host.call.uri.clear();
    click(Button::PAGING);
    const std::vector<Command> cmds = DrainCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].target, "123");
    EXPECT_EQ(cmds[0].pagingTxWaveFile, "w.wav");
    EXPECT_EQ(cmds[0].pagingTxCodec, "PCMU");
    EXPECT_EQ(cmds[0].pagingTxPtime, 40);
}

// For a known contact the note opens the popup. With notes kept in separate files and no file
// known, the same click goes to the contact editor instead.
TEST_F(ButtonActions, ContactNoteAndFileFollowTheKnownContact)
{
    host.hasContact = true;
    click(Button::CONTACT_NOTE);
    host.contactFile = "/tmp/doc.txt";
    click(Button::CONTACT_FILE);
    appSettings.Contacts.StoreNoteInSeparateFile = true;
    host.contactFile.clear();
    click(Button::CONTACT_NOTE);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"ShowPeerContactPopup", "OpenContactFile /tmp/doc.txt",
                                        "AddEditContact sip:55@host"}));
}

// The hidden settings leave no call at all, so the list holds only the message. With no number in
// conf its target comes from the number box.
TEST_F(ButtonActions, SettingsHiddenAndTextMessageFromTheNumberBox)
{
    appSettings.frmMain.HideSettings = true;
    click(Button::SHOW_SETTINGS);
    conf.number.clear();
    click(Button::SEND_TEXT_MESSAGE);
    EXPECT_EQ(host.calls, std::vector<std::string>{"SendTextMessage typed"});
}

// The source switch takes the Rx device pair and the output switch the Tx pair.
TEST_F(ButtonActions, AudioSwitchAndPauseRecordingCarryTheirValues)
{
    click(Button::SWITCH_AUDIO_SOURCE);
    click(Button::SWITCH_AUDIO_OUTPUT);
    // A non-zero recording value is what lets Pause through; with the default the click only logs
    // "not recording".
    host.call.recording = 1;
    click(Button::PAUSE_RECORDING);
    // One read after all three clicks, so the indexes below follow the click order.
    const std::vector<Command> cmds = DrainCommands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].audioMod + "/" + cmds[0].audioDev, "rxmod/rxdev");
    EXPECT_EQ(cmds[1].audioMod + "/" + cmds[1].audioDev, "txmod/txdev");
    EXPECT_EQ(cmds[2].type, Command::RECORD_PAUSE);
    EXPECT_NE(log().find("Pause recording\n"), std::string::npos);
}

} // namespace
