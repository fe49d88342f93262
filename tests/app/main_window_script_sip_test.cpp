// Script hooks of the main window against real SIP peers: the engine runs
// as the program runs it, SIPp or kamailio answer on loopback, and the hook
// scripts write what they see into a file through Lua's io.
#include "app/Globals.h"
#include "buttons/ProgrammableButtons.h"
#include "config/ScriptSource.h"
#include "engine/Ua.h"
#include "tests/app/ScriptHookFixture.h"
#include "tests/app/SipWindowFixture.h"
#include "tests/support/EngineHost.h"
#include "tests/support/Kamailio.h"
#include "tests/support/NamedChild.h"
#include "tests/support/Sipp.h"

#include <QComboBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <string>

namespace {

// Runs the main window with a live engine against a peer on loopback and compares the lines that
// Lua hooks wrote with the exact text expected. Each test stores its hook names in appSettings,
// writes the scripts with script(), and only then calls start(), so the hooks are in place before
// the first event. Control then passes to the Qt event loop: QTest::qWaitFor keeps it turning
// until seen() holds the awaited line or kWait runs out. The hook lines mostly begin with
// GetExecSourceType(), which tells which kind of event ran the script. The global history is
// emptied after each test, because one test waits for an exact number of entries.
class ScriptSip : public ScriptHookTestOn<SipWindowTest>
{
  protected:
    // Milliseconds, as QTest::qWaitFor takes them. It is an upper bound only: a wait ends as soon
    // as its condition holds.
    static constexpr int kWait = 20000;

    void TearDown() override
    {
        ScriptHookTestOn<SipWindowTest>::TearDown();
        // The history is a global that outlives the window, so it is emptied after the base class
        // has finished its teardown. An entry left behind would make the wait for exactly one
        // entry in RedirectsTheCall count wrongly.
        history.entries.clear();
    }
    bool waitSeen(size_t lines)
    {
        // Uses "at least", not "equal", since more lines may arrive between two checks of the
        // condition.
        return QTest::qWaitFor([&] { return seen().size() >= lines; }, kWait);
    }
    // A script run as the script window runs its text.
    void run(const std::string& text)
    {
        // RunScriptSrc reports through these two flags; the tests that use run() look only at what
        // the script wrote, so both are dropped.
        bool breakRequest = false, handled = false;
        frmMain->RunScriptSrc(SCRIPT_SRC_SCRIPT_WINDOW, -1, prelude() + text, &breakRequest,
                              &handled);
    }
};

struct RedirectCase
{
    // Becomes the last part of the generated test name, so it may hold only letters, digits and
    // underscores and must differ between cases.
    const char* name;
    const char* function;
    // True when the history entry shows the redirected address, false when it keeps the typed one.
    // The dialled address is the redirected one in both cases.
    bool shownTargetFollows;
};

class MakingCallScript : public ScriptSip, public ::testing::WithParamInterface<RedirectCase>
{
};

// The call command dials the initial target as the making-call script left
// it; the number box keeps the typed text.
TEST_P(MakingCallScript, RedirectsTheCall)
{
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    // Both addresses lead to the same SIPp and differ only in the user part, 123 or 456. The call
    // is answered either way, so the request line alone tells which target was dialled.
    const std::string typed = "sip:123@" + uas.HostPort();
    const std::string redirected = "sip:456@" + uas.HostPort();
    appSettings.Scripts.OnMakeCall = "make.lua";
    appSettings.Scripts.OnCallState = "state.lua";
    script(
        "make.lua",
        std::string(GetParam().function) + "('" + redirected +
            "') note(GetExecSourceType() .. ' ' .. GetDial() .. ' ' .. GetInitialCallTarget())\n");
    // Ends the call from the script once it reaches state 6, which lets the peer's scenario finish
    // and the history entry appear.
    script("state.lua", "if GetCallState() == 6 then Hangup() end\n");
    ASSERT_NO_FATAL_FAILURE(start());
    child<QComboBox>(frmMain, "cbCallURI")->setEditText(QString::fromStdString(typed));
    child<QToolButton>(frmMain, "btnMakeCall")->click();
    // The window's events go on while the call runs; SIPp is done after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == 1; }, kWait))
        << log() << uas.Report();
    EXPECT_EQ(uas.Wait(), 0) << uas.Report() << log();
    // The closing " SIP/2.0" ties the match to the whole request URI, so an address with something
    // appended would not pass.
    EXPECT_NE(uas.Messages().find("INVITE " + redirected + " SIP/2.0"), std::string::npos)
        << uas.Messages();
    // Comparing the whole vector also proves that the hook ran once. GetDial() still gives the
    // typed text after the redirect, while GetInitialCallTarget() already gives the new one.
    EXPECT_EQ(seen(), std::vector<std::string>{"1 " + typed + " " + redirected});
    EXPECT_EQ(history.entries[0].uri, GetParam().shownTargetFollows ? redirected : typed);
}

INSTANTIATE_TEST_SUITE_P(Functions, MakingCallScript,
                         ::testing::Values(RedirectCase{"InitialTarget", "SetInitialCallTarget",
                                                        false},
                                           RedirectCase{"CallTarget", "SetCallTarget", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The call-state hook runs after the window stored each state; a recording
// starts only once the call has media.
TEST_F(ScriptSip, CallStateHookSeesEveryStateAndRecordsInTheCall)
{
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    appSettings.uaConf.recording.enabled = true;
    appSettings.Scripts.OnCallState = "state.lua";
    const std::string wav = profile.file("rec.wav");
    // Tries to record twice: in state 2, where RecordStart must return -2, and in state 6, where
    // it must return 0. The path stands in Lua long brackets, so a backslash in it would not be
    // read as an escape.
    script("state.lua", "local s = GetCallState() note(GetExecSourceType() .. ' ' .. s)\n"
                        "if s == 2 then note('record ' .. RecordStart([[" +
                            wav +
                            "]], 1, 0)) end\n"
                            "if s == 6 then note('record ' .. RecordStart([[" +
                            wav +
                            "]], 1, 0) .. ' ' .. "
                            "GetRecordingState() .. ' ' .. GetRecordFile()) Hangup() end\n");
    ASSERT_NO_FATAL_FAILURE(start());
    child<QComboBox>(frmMain, "cbCallURI")
        ->setEditText(QString::fromStdString("sip:200@" + uas.HostPort()));
    child<QToolButton>(frmMain, "btnMakeCall")->click();
    // The line "2 0" is source type 2 with state 0, the end of the call. Waiting for it as the
    // last line means the whole sequence is there before it is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen().empty() && seen().back() == "2 0"; }, kWait))
        << log();
    EXPECT_EQ(uas.Wait(), 0) << uas.Report() << log();
    const std::vector<std::string> lines = seen();
    // The shortest valid run has five lines: "2 2", "record -2", "2 6", "record 0 1 <path>" and "2
    // 0".
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "2 2");
    EXPECT_EQ(lines[1], "record -2");
    bool established = false;
    // The bound leaves out the final "2 0" and keeps lines[i + 1] in range. States 3, 4 and 5 may
    // each appear or be skipped on the way to 6, so they are accepted but not required.
    for (size_t i = 2; i + 1 < lines.size(); i++) {
        if (lines[i] == "2 6") {
            established = true;
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1], "record 0 1 " + wav);
            break;
        }
        EXPECT_TRUE(lines[i] == "2 3" || lines[i] == "2 4" || lines[i] == "2 5") << lines[i];
    }
    EXPECT_TRUE(established) << log();
    // Only the early attempt in state 2 may log this; a second occurrence would mean that the
    // attempt in state 6 was refused too.
    EXPECT_EQ(count("OnRecordStart: no current call with active media\n"), 1);
}

TEST_F(ScriptSip, CustomRequestReplyHookGetsTheUidAndStatus)
{
    SippOptions o;
    o.scenario = scenario("uas_options_ok.xml");
    Sipp uas(o);
    ASSERT_TRUE(uas.Start()) << uas.Report();
    appSettings.Scripts.OnCustomRequestReply = "reply.lua";
    script("reply.lua",
           "local id = GetExecSourceId() local have, err, code = GetCustomRequestReply(id)\n"
           "note(GetExecSourceType() .. ' ' .. id .. ' ' .. have .. ' ' .. code)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    // The script notes the uid that SendCustomRequest returns, which gives the test a value to
    // compare with the one the reply hook receives.
    run("note('sent ' .. SendCustomRequest('sip:x@" + uas.HostPort() + "', 'OPTIONS', ''))");
    // One line comes from the sending script and one from the reply hook, in that order.
    ASSERT_TRUE(waitSeen(2)) << log();
    const std::vector<std::string> lines = seen();
    ASSERT_EQ(lines[0].rfind("sent ", 0), 0u);
    // Skips the five characters of "sent ", so "sent 3" would give "3". The uid stays text because
    // it is only compared with other text.
    const std::string uid = lines[0].substr(5);
    EXPECT_NE(uid, "-1");
    // Source type 12, the uid as source id, 1 for a reply found, and SIP status 200.
    EXPECT_EQ(lines[1], "12 " + uid + " 1 200");
    EXPECT_EQ(uas.Wait(), 0) << uas.Report();
}

TEST_F(ScriptSip, RegistrationHookSeesRegistered)
{
    KamailioOptions options;
    options.users = {{"alice", "secret"}};
    Kamailio k(options);
    ASSERT_TRUE(k.Start()) << k.Error();
    // Replaces the whole engine configuration, so it has to come before start().
    appSettings.uaConf = EngineHost::LoopbackConf("alice", k.HostPort(), "secret", port);
    appSettings.Scripts.OnRegistrationState = "reg.lua";
    script(
        "reg.lua",
        "note(GetExecSourceType() .. ' ' .. GetExecSourceId() .. ' ' .. GetRegistrationState())\n");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> lines = seen();
            // Only the newest line is compared, since the hook may report other states before this
            // one. It reads as source type 4, source id -1 and registration state 2.
            return !lines.empty() && lines.back() == "4 -1 2";
        },
        kWait))
        << log() << k.Output();
}

// A BLF button subscribes to kamailio's dialog package; the hook runs with
// the entry's index once its state was stored, and reads it back.
TEST_F(ScriptSip, DialogInfoHookReadsTheStoredState)
{
    KamailioOptions options;
    options.users = {{"alice", "secret"}, {"bob", "secret"}};
    options.presence = true;
    Kamailio k(options);
    ASSERT_TRUE(k.Start()) << k.Error();
    appSettings.uaConf = EngineHost::LoopbackConf("alice", k.HostPort(), "secret", port);
    // Blanks every button but keeps their number, so that the one set below is the only one that
    // can yield a contact.
    programmableButtons.btnConf = std::vector<ButtonConf>(programmableButtons.btnConf.size());
    programmableButtons.btnConf[1].type = Button::BLF;
    programmableButtons.btnConf[1].number = "bob";
    programmableButtons.SetFilename(Paths::GetButtonsFile());
    // The buttons are written to the profile's button file before start(), so the file and the
    // global agree when the window comes up.
    ASSERT_EQ(programmableButtons.Write(), 0);
    appSettings.Scripts.OnDialogInfo = "blf.lua";
    script("blf.lua",
           "local uri, state = GetBlfState(GetExecSourceId())\n"
           "note(GetExecSourceType() .. ' ' .. GetExecSourceId() .. ' ' .. uri .. ' ' .. state)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    // The single BLF button sits at index 1 but becomes contact 0. The hook's source id and the
    // state lookup below use the contact index, hence the 0 in "7 0 bob 3".
    ASSERT_EQ(appSettings.uaConf.contacts.size(), 1u);
    // Once the window's subscription is in place, bob's phone reports a
    // confirmed dialog.
    ASSERT_TRUE(k.WaitForOutput("vorn-peer: SUBSCRIBE sip:bob@", kWait)) << k.Output();
    SippOptions o;
    o.scenario = scenario("uac_publish_dialog.xml");
    o.remote = k.HostPort();
    // SIPp's -s option sets the user part that its scenario addresses, here the contact that the
    // button watches.
    o.extra = {"-s", "bob"};
    Sipp publisher(o);
    ASSERT_TRUE(publisher.Start()) << publisher.Report();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> lines = seen();
            return !lines.empty() && lines.back() == "7 0 bob 3";
        },
        kWait))
        << log() << k.Output();
    // Reads the same state without Lua, which shows that the value the hook saw is the one stored.
    EXPECT_EQ(programmableButtons.dialogInfoStates.Get(0), 3);
    EXPECT_EQ(publisher.Wait(), 0) << publisher.Report();
    // The buttons are global too, so the BLF entry is removed before another test starts a window.
    programmableButtons.btnConf = std::vector<ButtonConf>(programmableButtons.btnConf.size());
}

} // namespace
