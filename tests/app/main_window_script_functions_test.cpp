// Script functions as a script calls them, behind them the real main
// window's callbacks.
#include "app/Application.h"
#include "app/ExitWatchdog.h"
#include "config/ScriptSource.h"
#include "scripting/ScriptExec.h"
#include "tests/app/ScriptHookFixture.h"
#include "tests/support/NamedChild.h"

#include <QAction>
#include <QMenuBar>
#include <QTimer>
#include <sys/stat.h>

namespace {

// Lets a test hand Lua text straight to the main window and check what the script noted, what was
// logged and what changed in the settings. Each test calls create() before run(), because run()
// goes through frmMain.
class ScriptFunctions : public ScriptHookTest
{
  protected:
    // The prelude goes in front of the text in the same chunk, so its definitions are in scope for
    // the script. Both flags start false and are dropped on return, so a test sees a script's
    // effect only through notes, the log or the window.
    void run(const std::string& text)
    {
        bool breakRequest = false, handled = false;
        frmMain->RunScriptSrc(SCRIPT_SRC_SCRIPT_WINDOW, -1, prelude() + text, &breakRequest,
                              &handled);
    }
    // True for whatever stat can reach, a folder as well as a file.
    static bool exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
};

TEST_F(ScriptFunctions, RecordStartWithoutACall)
{
    create();
    run("note(RecordStart('r.wav', 1, 0))");
    // The first call ran with the setting untouched and gave -1. With recording enabled the same
    // call gets as far as looking for a call and gives -2, so each log line below is expected
    // once.
    appSettings.uaConf.recording.enabled = true;
    run("note(RecordStart('r.wav', 1, 0)) note(GetRecordingState())");
    EXPECT_EQ(seen(), (std::vector<std::string>{"-1", "-2", "0"}));
    EXPECT_EQ(count("OnRecordStart: recording is not enabled in configuration!\n"), 1);
    EXPECT_EQ(count("OnRecordStart: no current call with active media\n"), 1);
    EXPECT_TRUE(drain().empty());
}

TEST_F(ScriptFunctions, BlfStateWithoutSubscriptions)
{
    create();
    // The brackets make an empty uri visible: the note reads "[] -1".
    run("local uri, state = GetBlfState(0) note('[' .. uri .. '] ' .. state)");
    EXPECT_EQ(seen(), std::vector<std::string>{"[] -1"});
    EXPECT_EQ(count("OnGetBlfState: invalid contactId = 0\n"), 1);
}

// One JSON text and the code UpdateSettings returns for it: 0 when it is applied, non-zero when it
// is refused.
struct UpdateCase
{
    const char* name;
    const char* json;
    int result;
};

class UpdateSettings : public ScriptFunctions, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(UpdateSettings, ResultAndWhatItChanged)
{
    // A non-empty value set beforehand, so that a refused patch has something to lose.
    appSettings.Calls.ExtraHeaderLines = "X-Old: 1\r\n";
    create();
    const Settings before = appSettings;
    // Lua's long brackets take the JSON's quotes as they are; a text containing "]]" would end the
    // string early.
    run(std::string("note(UpdateSettings([[") + GetParam().json + "]]))");
    EXPECT_EQ(seen(), std::vector<std::string>{std::to_string(GetParam().result)});
    // The file is written after every patch; one that fails changes nothing.
    EXPECT_TRUE(exists(Paths::GetConfig()));
    // The WrongType text has a valid ExtraHeaderLines ahead of the array given for Timer. Applying
    // it piece by piece would leave "X-New: 1" behind, which the first comparison would catch.
    if (GetParam().result != 0) {
        EXPECT_EQ(appSettings.Calls.ExtraHeaderLines, before.Calls.ExtraHeaderLines);
        EXPECT_EQ(appSettings.Scripts.Timer, before.Scripts.Timer);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, UpdateSettings,
                         ::testing::Values(UpdateCase{"Invalid", "{ \"Calls\" : [", 2},
                                           UpdateCase{
                                               "WrongType",
                                               "{ \"Calls\" : { \"ExtraHeaderLines\" : \"X-New: "
                                               "1\" }, \"Scripts\" : { \"Timer\" : [] } }",
                                               1},
                                           UpdateCase{"Empty", "{}", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptFunctions, PluginEnableTwiceAndOutsideItsFolder)
{
    create();
    run("note(PluginEnable('x.so', 1)) note(PluginEnable('x.so', 1)) note(PluginEnable('../y.so', "
        "1))"
        " note(PluginEnable('x.so', 0)) note(PluginEnable('x.so', 0))");
    // In order: enabled, already enabled, refused for its path, disabled, already disabled. The
    // last successful call removes the entry again, so phoneConf ends up empty.
    EXPECT_EQ(seen(), (std::vector<std::string>{"0", "-1", "-1", "0", "-1"}));
    EXPECT_TRUE(appSettings.phoneConf.empty());
    EXPECT_EQ(count("../y.so is not a bare file name"), 1) << log();
}

TEST_F(ScriptFunctions, ButtonsMenuAndTrayFromAScript)
{
    create();
    // A child widget counts as visible only while its window is shown, so without this the menu
    // bar check after MainMenuShow(1) would fail.
    frmMain->show();
    run("SetButtonDown(20, 1) note(GetButtonDown(20) .. ' ' .. GetButtonDown(9))\n"
        "SetButtonCaption(20, 'hello') MainMenuShow(0)");
    // Button 20 was just set down and 9 was never touched, hence "1 0".
    EXPECT_EQ(seen(), std::vector<std::string>{"1 0"});
    EXPECT_FALSE(child<WrappingMenuBar>(frmMain, "MainMenu")->isVisible());
    run("MainMenuShow(1) SetTrayIcon('none.bmp')");
    EXPECT_TRUE(child<WrappingMenuBar>(frmMain, "MainMenu")->isVisible());
    // Stops the test here if there is no box, since the next line indexes the first one.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Failed to load icon bitmap (none.bmp)");
    // The flag is set even though the bitmap failed to load.
    EXPECT_TRUE(frmMain->Session()->TrayIconFromScript());
}

// The exit runs inside the script's call: the finalisation, the engine's
// stop and the program's end request; the run goes on to its end.
TEST_F(ScriptFunctions, ApplicationCloseFinalisesInsideTheCall)
{
    // A timer with an empty script name switches itself off at its tick; naming one keeps that
    // from being the reason it is inactive below.
    appSettings.Scripts.OnTimer = "t.lua";
    create();
    frmMain->StartScriptTimers();
    run("note('before') ApplicationClose() note('broken ' .. tostring(CheckBreak() == 1))\n"
        "note(UpdateSettings('{}') .. ' ' .. PluginEnable('x.so', 1))");
    // Nothing is applied, loaded or written once the program is ending.
    EXPECT_EQ(seen(), (std::vector<std::string>{"before", "broken true", "1 -1"}));
    EXPECT_TRUE(appSettings.phoneConf.empty());
    EXPECT_TRUE(frmMain->Finalized());
    EXPECT_TRUE(Application::Terminated());
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrScript")->isActive());
    EXPECT_TRUE(exists(Paths::GetConfig()));
    EXPECT_EQ(count("Finalizing...\n"), 1);
    // One line for each of the two refused calls, UpdateSettings and PluginEnable.
    EXPECT_EQ(count("the program is ending\n"), 2);
    // The run returned: the last resort is off again.
    EXPECT_FALSE(ExitWatchdog::Armed());
    EXPECT_EQ(ScriptExec::LiveRuns(), 0u);
}

// The finalisation cannot wait for the run that asked for it, which is
// further down the same stack: the run goes on right after its call, and
// the finalisation is finished once the outermost run has returned.
TEST_F(ScriptFunctions, FinalisationFromARunIsFinishedWhenTheOutermostRunReturns)
{
    create();
    // Uses print rather than note because its output lands in the log, where its position can be
    // compared with the finalisation's own lines.
    run("print('before') ApplicationClose() print('after the close')");
    EXPECT_TRUE(Application::Terminated());
    EXPECT_TRUE(exists(Paths::GetConfig()));
    const std::string text = log();
    const size_t finalizing = text.find("Finalizing...\n");
    const size_t after = text.find("after the close");
    const size_t finalized = text.find("Finalized\n");
    // These must stop the test: npos is the largest size_t, so a missing "Finalized" would
    // otherwise pass the last order check.
    ASSERT_NE(finalizing, std::string::npos) << text;
    ASSERT_NE(after, std::string::npos) << text;
    ASSERT_NE(finalized, std::string::npos) << text;
    EXPECT_LT(finalizing, after) << text;
    EXPECT_LT(after, finalized) << text;
    EXPECT_EQ(count("Finalized\n"), 1);
}

} // namespace
