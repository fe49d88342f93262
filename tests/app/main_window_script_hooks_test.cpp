// The main window runs the script files named in its settings at its
// events, with each event's source and id, and keeps to the scripts folder.
#include "buttons/ProgrammableButtons.h"
#include "config/ScriptSource.h"
#include "engine/queues/Callback.h"
#include "engine/queues/CallbackQueue.h"
#include "plugins/PhoneInterface.h"
#include "scripting/ScriptExec.h"
#include "scripting/ScriptVariables.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/ScriptHookFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

namespace {

constexpr int kWait = 15000;

const char kNoteSource[] = "note(GetExecSourceType() .. ' ' .. GetExecSourceId())\n";

class ScriptHooks : public ScriptHookTest
{
  protected:
    void TearDown() override
    {
        for (int id = 0; id < 8; id++)
            programmableButtons.btnConf[static_cast<size_t>(id)] = ButtonConf();
        ScriptHookTest::TearDown();
    }
    // Button id of the basic panel made a DTMF button dialling its digit.
    static void dtmfButton(int id)
    {
        ButtonConf& conf = programmableButtons.btnConf[static_cast<size_t>(id)];
        conf.type = Button::DTMF;
        conf.number = std::to_string(id);
    }
    std::string dialText() const
    {
        return child<QComboBox>(frmMain, "cbCallURI")->currentText().toStdString();
    }
};

TEST_F(ScriptHooks, DialPadButtonsRunTheDialHookWithTheKeysCode)
{
    appSettings.Scripts.OnDial = "dial.lua";
    script("dial.lua", kNoteSource);
    create();
    // 1 to 9, *, 0, # in the pad's order.
    for (size_t i : {0u, 9u, 10u, 11u})
        dialButtons(frmMain)[i]->click();
    EXPECT_EQ(seen(), (std::vector<std::string>{"8 49", "8 42", "8 48", "8 35"}));
    EXPECT_EQ(dialText(), "1*0#");
    EXPECT_EQ(count("Running Lua script: dial.lua\n"), 4);
}

struct EnterCase
{
    const char* name;
    bool noBeepOnEnter;
    const char* id;
};

class EnterKey : public ScriptHooks, public ::testing::WithParamInterface<EnterCase>
{
};

// Every key typed into the number box runs the hook after the window's own
// handling; an Enter that the window swallows is reported as 0.
TEST_P(EnterKey, NumberBoxKeysRunTheDialHook)
{
    appSettings.Scripts.OnDial = "dial.lua";
    appSettings.frmMain.NoBeepOnEnterKey = GetParam().noBeepOnEnter;
    script("dial.lua", kNoteSource);
    create();
    QLineEdit* edit = child<QComboBox>(frmMain, "cbCallURI")->lineEdit();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "5a");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(seen(),
              (std::vector<std::string>{"8 53", "8 97", std::string("8 ") + GetParam().id}));
    // The Enter placed the call to the typed text.
    const std::vector<Command> cmds = drain();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].type, Command::CALL);
    EXPECT_EQ(cmds[0].target, "5a");
}

INSTANTIATE_TEST_SUITE_P(Swallowed, EnterKey,
                         ::testing::Values(EnterCase{"Swallowed", true, "0"},
                                           EnterCase{"Passed", false, "13"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptHooks, MissingDialScriptShowsOneBoxPerKey)
{
    appSettings.Scripts.OnDial = "missing.lua";
    create();
    for (size_t i : {0u, 1u, 2u})
        dialButtons(frmMain)[i]->click();
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    for (const FakeDialogs::Box& box : dialogs.boxes) {
        EXPECT_EQ(box.text, "Script file not found (" + scriptPath("missing.lua") + ").");
        EXPECT_EQ(box.caption, frmMain->windowTitle().toStdString());
        EXPECT_EQ(box.icon, Dialogs::Icon::Warning);
    }
    EXPECT_EQ(dialText(), "123");
}

TEST_F(ScriptHooks, UnreadableScriptShowsTheLoadBox)
{
    appSettings.Scripts.OnDial = "folder.lua";
    QDir().mkpath(QString::fromStdString(scriptPath("folder.lua")));
    create();
    dialButtons(frmMain)[0]->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Failed to load script file (" + scriptPath("folder.lua") + ").");
}

// The text a script file runs as: its lines, each ended with CR LF,
// whatever ended them in the file (a chunk loaded from a string has that
// string as its source).
TEST_F(ScriptHooks, FileTextIsJoinedWithCrLf)
{
    appSettings.Scripts.OnDial = "lines.lua";
    create();
    QDir().mkpath(QString::fromStdString(scriptPath("")));
    ASSERT_TRUE(WriteFileBytes(
        scriptPath("lines.lua"),
        prelude() + "local s = debug.getinfo(1, 'S').source\r\n"
                    "note(select(2, s:gsub('\\r\\n', '')) .. ' ' .. select(2, s:gsub('\\n', '')) "
                    ".. ' ' .. tostring(s:sub(-2) == '\\r\\n'))"));
    dialButtons(frmMain)[0]->click();
    EXPECT_EQ(seen(), std::vector<std::string>{"3 3 true"});
}

// Names from the settings or a button that leave the scripts folder run
// nothing and are shown like a missing file; subfolders are fine.
struct EscapeCase
{
    const char* label;
    const char* name; // "@" stands for the profile folder
    bool runs;
};

class EscapingName : public ScriptHooks, public ::testing::WithParamInterface<EscapeCase>
{
  protected:
    std::string name() const
    {
        std::string n = GetParam().name;
        if (const size_t at = n.find('@'); at != std::string::npos)
            n.replace(at, 1, profile.path());
        return n;
    }
    void expectRefusedOrRun(const std::vector<std::string>& ran)
    {
        if (GetParam().runs) {
            EXPECT_EQ(seen(), ran);
            EXPECT_TRUE(dialogs.boxes.empty());
            return;
        }
        EXPECT_TRUE(seen().empty());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Script file not found (" + scriptPath(name()) + ").");
        EXPECT_EQ(count("leaves the scripts folder"), 1) << log();
    }
    void SetUp() override
    {
        ScriptHooks::SetUp();
        // The same script inside the folder, in a subfolder and outside it.
        script("sub/x.lua", kNoteSource);
        script("../x.lua", kNoteSource);
        script("../../x.lua", kNoteSource);
    }
};

TEST_P(EscapingName, AsTheDialHook)
{
    appSettings.Scripts.OnDial = name();
    create();
    dialButtons(frmMain)[0]->click();
    expectRefusedOrRun({"8 49"});
}

TEST_P(EscapingName, AsTheButtonHook)
{
    appSettings.Scripts.OnProgrammableButton = name();
    create();
    dtmfButton(2);
    frmMain->ClickProgrammableButton(2);
    expectRefusedOrRun({"0 2"});
    // Refused or run without SetHandled, the button did its own work.
    EXPECT_EQ(dialText(), "2");
}

TEST_P(EscapingName, AsAButtonsScript)
{
    create();
    ButtonConf& conf = programmableButtons.btnConf[4];
    conf.type = Button::SCRIPT;
    conf.script = name();
    frmMain->ClickProgrammableButton(4);
    expectRefusedOrRun({"0 4"});
}

TEST_P(EscapingName, AsTheTimersScript)
{
    create();
    frmMain->tmrScriptTimer(child<QTimer>(frmMain, "tmrScript"), name());
    expectRefusedOrRun({"6 -1"});
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrScript")->isActive());
}

INSTANTIATE_TEST_SUITE_P(Names, EscapingName,
                         ::testing::Values(EscapeCase{"Subfolder", "sub/x.lua", true},
                                           EscapeCase{"Parent", "../x.lua", false},
                                           EscapeCase{"ParentOfSubfolder", "sub/../../x.lua",
                                                      false},
                                           EscapeCase{"Absolute", "@/x.lua", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The general button hook comes first; a script that sets the flag takes
// the button's work over, for that button only.
TEST_F(ScriptHooks, ButtonHookThatSetsHandledStopsOnlyThatButton)
{
    appSettings.Scripts.OnProgrammableButton = "hook.lua";
    script("hook.lua",
           std::string(kNoteSource) + "if GetExecSourceId() == 3 then SetHandled(1) end\n");
    create();
    for (int id : {2, 3, 5})
        dtmfButton(id);
    for (int id : {2, 3, 5})
        frmMain->ClickProgrammableButton(id);
    EXPECT_EQ(seen(), (std::vector<std::string>{"0 2", "0 3", "0 5"}));
    EXPECT_EQ(dialText(), "25");
}

// Flags are integers to scripts: true is not a non-zero integer.
TEST_F(ScriptHooks, ButtonHookWithTrueOrNoFlagLeavesTheButtonsWork)
{
    appSettings.Scripts.OnProgrammableButton = "hook.lua";
    script("hook.lua", "if GetExecSourceId() == 3 then SetHandled(true) end\n");
    create();
    for (int id : {2, 3})
        dtmfButton(id);
    for (int id : {2, 3})
        frmMain->ClickProgrammableButton(id);
    EXPECT_EQ(dialText(), "23");
}

TEST_F(ScriptHooks, ScriptButtonRunsItsOwnScriptAfterTheHook)
{
    appSettings.Scripts.OnProgrammableButton = "hook.lua";
    script("hook.lua", "note('hook ' .. GetExecSourceId())\n");
    script("own.lua", "note('own ' .. GetExecSourceType() .. ' ' .. GetExecSourceId())\n");
    create();
    ButtonConf& conf = programmableButtons.btnConf[6];
    conf.type = Button::SCRIPT;
    conf.script = "own.lua";
    frmMain->ClickProgrammableButton(6);
    EXPECT_EQ(seen(), (std::vector<std::string>{"hook 6", "own 0 6"}));
    EXPECT_EQ(count("Running Lua script: hook.lua\n"), 1);
    EXPECT_EQ(count("Running Lua script: own.lua\n"), 1);
}

struct TimerCase
{
    const char* name;
    const char* timer; // its objectName
    AnsiString Settings::_Scripts::*script;
    int Settings::_Scripts::*period;
};

class ScriptTimer : public ScriptHooks, public ::testing::WithParamInterface<TimerCase>
{
  protected:
    QTimer* timer() const { return child<QTimer>(frmMain, GetParam().timer); }
    AnsiString& name() const { return appSettings.Scripts.*(GetParam().script); }
};

// A timer is off while its script runs, so a run that waits pumping events
// never overlaps with the next one.
TEST_P(ScriptTimer, RunsOneAfterTheOtherWithoutALogLine)
{
    name() = "tick.lua";
    appSettings.Scripts.*(GetParam().period) = 1;
    script("tick.lua", "note('begin ' .. GetExecSourceType() .. ' ' .. GetExecSourceId()) "
                       "Sleep(20) note('end')\n");
    create();
    frmMain->StartScriptTimers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen().size() >= 6; }, kWait));
    timer()->stop();
    const std::vector<std::string> lines = seen();
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], "begin 6 -1") << i;
        EXPECT_EQ(lines[i + 1], "end") << i;
    }
    EXPECT_EQ(count("Running Lua script"), 0);
}

// A settings apply during a timer's run (here the script's own) sets the
// period but leaves the timer off until the run is over: the next run
// never starts inside this one.
TEST_P(ScriptTimer, AnApplyDuringItsRunDoesNotNestTheNextRun)
{
    name() = "tick.lua";
    appSettings.Scripts.*(GetParam().period) = 1;
    script("tick.lua", "local d = tonumber((GetVariable('tickDepth'))) or 0\n"
                       "SetVariable('tickDepth', d + 1)\n"
                       "note('begin ' .. d)\n"
                       "if d == 0 then UpdateSettings('{}') end\n"
                       "Sleep(20)\n"
                       "SetVariable('tickDepth', d)\n"
                       "note('end ' .. d)\n");
    create();
    frmMain->StartScriptTimers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen().size() >= 6; }, kWait));
    timer()->stop();
    ScriptVariables::Clear("tickDepth");
    const std::vector<std::string> lines = seen();
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], "begin 0") << i;
        EXPECT_EQ(lines[i + 1], "end 0") << i;
    }
}

// Without a name the timer switches itself off at its tick; the next apply
// of the settings brings it back.
TEST_P(ScriptTimer, EmptyNameSwitchesItOffAndAnApplyBringsItBack)
{
    appSettings.Scripts.*(GetParam().period) = 1;
    script("tick.lua", "note('tick')\n");
    create();
    frmMain->StartScriptTimers();
    ASSERT_TRUE(timer()->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer()->isActive(); }, kWait));
    const std::string key = std::string(GetParam().timer) == "tmrScript" ? "OnTimer" : "OnTimer2";
    ASSERT_EQ(
        frmMain->UpdateSettingsFromJson("{ \"Scripts\" : { \"" + key + "\" : \"tick.lua\" } }"), 0);
    EXPECT_EQ(name(), "tick.lua");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen().empty(); }, kWait));
    EXPECT_EQ(seen()[0], "tick");
}

INSTANTIATE_TEST_SUITE_P(
    Timers, ScriptTimer,
    ::testing::Values(TimerCase{"First", "tmrScript", &Settings::_Scripts::OnTimer,
                                &Settings::_Scripts::Timer},
                      TimerCase{"Second", "tmrScript2", &Settings::_Scripts::OnTimer2,
                                &Settings::_Scripts::Timer2}),
    [](const auto& info) { return std::string(info.param.name); });

// A plugin's queued text runs through the window's runner with the
// plugin's source.
TEST_F(ScriptHooks, PluginScriptsRunWithTheWindowsCallbacks)
{
    create();
    const std::string dir = profile.file("phone");
    std::filesystem::create_directory(dir);
    std::filesystem::copy_file(std::string(VORN_TEST_PLUGIN_DIR) + "/sample.so",
                               dir + "/sample.so");
    std::filesystem::permissions(dir + "/sample.so", std::filesystem::perms(0755));
    PhoneInterface::EnumerateDlls(dir);
    PhoneInterface::UpdateProfileDir(profile.path());
    PhoneInterface::ApplyConfig({PhoneConf{"sample.so"}});
    // The plugin takes one line of up to 255 characters.
    std::string text = prelude() + kNoteSource + "print('from the plugin\\n')";
    std::replace(text.begin(), text.end(), '\n', ' ');
    ASSERT_LT(text.size(), 250u);
    ASSERT_EQ(PhoneInterface::SendMessageBuffer("sample.so", "script " + text), 0);
    PhoneInterface::Poll();
    PhoneInterface::CloseAll();
    EXPECT_EQ(seen(), std::vector<std::string>{"11 -1"});
    EXPECT_EQ(count("from the plugin\n"), 1);
}

// Once finalised, nothing starts a run: hooks, timers, an apply, queued
// plugin texts.
TEST_F(ScriptHooks, NothingRunsAfterTheFinalisation)
{
    appSettings.Scripts.OnDial = "x.lua";
    appSettings.Scripts.OnTimer = "x.lua";
    appSettings.Scripts.OnProgrammableButton = "x.lua";
    script("x.lua", kNoteSource);
    create();
    frmMain->Finalize();
    dialButtons(frmMain)[0]->click();
    frmMain->ClickProgrammableButton(1);
    frmMain->tmrScriptTimer(child<QTimer>(frmMain, "tmrScript"), "x.lua");
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrScript")->isActive());
    frmMain->ApplySettings(appSettings);
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrScript")->isActive());
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrScript2")->isActive());
    bool breakRequest = false, handled = false;
    frmMain->RunScriptSrc(SCRIPT_SRC_SCRIPT_WINDOW, -1, prelude() + kNoteSource, &breakRequest,
                          &handled);
    frmMain->RunScript(SCRIPT_SRC_STARTUP, -1, scriptPath("x.lua"), &handled, true);
    EXPECT_TRUE(seen().empty());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(ScriptExec::LiveRuns(), 0u);
}

} // namespace

namespace {

// Engine events reach the window through the real queue and poll; the hook
// runs after the window stored the event's state.
struct EventCase
{
    const char* name;
    AnsiString Settings::_Scripts::*hook;
    const char* value; // a Lua expression the script notes
    void (*push)();
    const char* line;
};

class EngineEventHook : public ScriptHooks, public ::testing::WithParamInterface<EventCase>
{
};

TEST_P(EngineEventHook, RunsWithItsSourceAndSeesTheStoredState)
{
    appSettings.Scripts.*(GetParam().hook) = "event.lua";
    script("event.lua",
           std::string("note(GetExecSourceType() .. ' ' .. GetExecSourceId() .. ' ' .. tostring(") +
               GetParam().value + "))\n");
    create();
    GetParam().push();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen().empty(); }, kWait)) << log();
    EXPECT_EQ(seen(), std::vector<std::string>{GetParam().line});
}

INSTANTIATE_TEST_SUITE_P(
    Events, EngineEventHook,
    ::testing::Values(
        EventCase{"Streaming", &Settings::_Scripts::OnStreamingState, "GetStreamingState()",
                  [] { CallbackQueue::Instance()->ChangePagingTxState(true); }, "3 -1 1"},
        EventCase{"Recorder", &Settings::_Scripts::OnRecorderState,
                  "GetRecorderState(GetExecSourceId())",
                  [] { CallbackQueue::Instance()->ChangeRecorderState(4, 2); }, "14 4 2"},
        EventCase{"AudioError", &Settings::_Scripts::OnAudioDeviceError, "GetAudioErrorCount()",
                  [] { CallbackQueue::Instance()->OnAudioError(); }, "10 -1 1"},
        EventCase{
            "Registration", &Settings::_Scripts::OnRegistrationState, "GetRegistrationState()",
            [] {
                CallbackQueue::Instance()->ChangeRegState(0, Callback::REG_STATE_REGISTERED, "");
            },
            "4 -1 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply to a request the window never sent runs no script.
TEST_F(ScriptHooks, ReplyToAnUnknownRequestRunsNothing)
{
    appSettings.Scripts.OnCustomRequestReply = "event.lua";
    appSettings.Scripts.OnStreamingState = "event.lua";
    script("event.lua", kNoteSource);
    create();
    CallbackQueue::Instance()->OnCustomRequestStatus(999, 0, 200, "");
    CallbackQueue::Instance()->ChangePagingTxState(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen().empty(); }, kWait)) << log();
    EXPECT_EQ(seen(), std::vector<std::string>{"3 -1"});
}

} // namespace
