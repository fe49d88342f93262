/*
 * Calls the main window's start-up timer handler directly and checks what it leaves behind: the
 * engine, the PortAudio lock, the script timers, the log and the message boxes. A test fills
 * appSettings, then calls create(), then runStartup(), so that the window and the handler work
 * from the prepared settings. The handler may open the settings window modally, which would block
 * the test; runStartup() therefore queues a callback that notes this and closes the window. Engine
 * and lock are reached through static calls and outlive the window, so the fixture takes them down
 * itself.
 */
#include "app/PortaudioLock.h"
#include "engine/Ua.h"
#include "settings_ui/FormSettings.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/EngineHost.h"

#include <QApplication>
#include <QDir>
#include <QStatusBar>
#include <QTimer>

namespace {

class StartupTimerTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The registrar is left empty: no server runs here for alice to register at.
        appSettings.uaConf = EngineHost::LoopbackConf("alice", "", "secret", 0);
    }
    void TearDown() override
    {
        // The engine stops first, then the PortAudio lock goes, and the base fixture cleans up
        // last; an engine left running would carry over into the next test.
        Ua::Instance()->Stop();
        PortaudioLock::Destroy();
        MainWindowTest::TearDown();
    }

    // Runs the start-up timer; records whether the settings window was
    // shown modally and whether the engine ran by then.
    void runStartup()
    {
        // Must be queued before the handler is called: the shot fires once an event loop turns,
        // and a modal window turns its own loop inside tmrStartupTimer(). With frmMain as context,
        // the callback is dropped if the window is destroyed first.
        QTimer::singleShot(0, frmMain, [this] {
            if (QApplication::activeModalWidget() == frmSettings) {
                settingsShown = true;
                // Read while the window is still open; reject() then ends the modal loop and lets
                // the handler go on.
                engineRanMeanwhile = Ua::Instance()->Started();
                frmSettings->reject();
            }
        });
        frmMain->tmrStartupTimer();
    }

    // Both stay false unless the callback met the settings window, so a false engineRanMeanwhile
    // says something only together with settingsShown.
    bool settingsShown = false;
    bool engineRanMeanwhile = false;
};

TEST_F(StartupTimerTest, StartsTheEngineAndTheScriptTimersOnce)
{
    // Two different intervals, so that timers given each other's setting would fail the checks.
    appSettings.Scripts.Timer = 250;
    appSettings.Scripts.Timer2 = 750;
    create();
    // Started by hand, so that finding it inactive afterwards means the handler stopped it.
    child<QTimer>(frmMain, "tmrStartup")->start();
    runStartup();
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrStartup")->isActive());
    EXPECT_TRUE(Ua::Instance()->Started());
    EXPECT_TRUE(PortaudioLock::Initialized());
    EXPECT_EQ(statusText().toStdString(), "Initializing...");
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrScript")->isActive());
    EXPECT_EQ(child<QTimer>(frmMain, "tmrScript")->interval(), 250);
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrScript2")->isActive());
    EXPECT_EQ(child<QTimer>(frmMain, "tmrScript2")->interval(), 750);
    EXPECT_EQ(count("Enumerating phone device dlls...\n"), 1);
    // No start-up script: nothing runs and no box shows.
    EXPECT_EQ(count("Running Lua script"), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(settingsShown);
}

struct HiddenFieldCase
{
    // Name of the one account flag to set; it also becomes the test's name.
    const char* field;
    bool showSettingsIfHidden;
    bool opens;
};

class HiddenFieldTest : public StartupTimerTest,
                        public ::testing::WithParamInterface<HiddenFieldCase>
{
};

TEST_P(HiddenFieldTest, SettingsOpenBeforeTheEngineWhenTheAccountHidesAField)
{
    const HiddenFieldCase& c = GetParam();
    UaConf::Account& acc = appSettings.uaConf.accounts.front();
    const std::string field = c.field;
    // At most one comparison matches. A misspelt name would set no flag at all, and a case that
    // expects no window would then pass without testing anything.
    acc.hide_reg_server = field == "hide_reg_server";
    acc.hide_user = field == "hide_user";
    acc.hide_auth_user = field == "hide_auth_user";
    acc.hide_pwd = field == "hide_pwd";
    acc.hide_cuser = field == "hide_cuser";
    acc.hide_display_name = field == "hide_display_name";
    appSettings.frmMain.ShowSettingsIfAccountSettingIsHidden = c.showSettingsIfHidden;
    create();
    runStartup();
    EXPECT_EQ(settingsShown, c.opens);
    EXPECT_FALSE(engineRanMeanwhile);
    // Rejecting the settings window does not cancel the start: the engine runs in every case.
    EXPECT_TRUE(Ua::Instance()->Started());
}

// The display name is the one hidden field that opens nothing with the setting on. The last row
// repeats hide_pwd with the setting off.
INSTANTIATE_TEST_SUITE_P(Fields, HiddenFieldTest,
                         ::testing::Values(HiddenFieldCase{"hide_reg_server", true, true},
                                           HiddenFieldCase{"hide_user", true, true},
                                           HiddenFieldCase{"hide_auth_user", true, true},
                                           HiddenFieldCase{"hide_pwd", true, true},
                                           HiddenFieldCase{"hide_cuser", true, true},
                                           HiddenFieldCase{"hide_display_name", true, false},
                                           HiddenFieldCase{"hide_pwd", false, false}),
                         [](const ::testing::TestParamInfo<HiddenFieldCase>& info) {
                             // Test names must be unique: the suffix turns the second hide_pwd
                             // into "hide_pwd_settingOff".
                             return std::string(info.param.field) +
                                    (info.param.showSettingsIfHidden ? "" : "_settingOff");
                         });

TEST_F(StartupTimerTest, StartupScriptIsLookedForInTheScriptsFolder)
{
    // The script is never written, so the box must name the full path that was tried.
    appSettings.Scripts.OnStartup = "hello.lua";
    create();
    runStartup();
    EXPECT_EQ(count("Running Lua script: hello.lua\n"), 1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Script file not found (" + profile.path() + "/scripts/hello.lua).");
    EXPECT_EQ(dialogs.boxes[0].caption, frmMain->windowTitle().toStdString());
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Warning);
}

TEST_F(StartupTimerTest, StartupScriptRunsWithItsSource)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(profile.file("scripts"))));
    ASSERT_TRUE(
        WriteFileBytes(profile.file("scripts/hello.lua"),
                       "print('started by ' .. GetExecSourceType() .. ' ' .. GetExecSourceId())"));
    appSettings.Scripts.OnStartup = "hello.lua";
    create();
    runStartup();
    EXPECT_EQ(count("Running Lua script: hello.lua\n"), 1);
    EXPECT_EQ(count("started by 5 -1"), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(StartupTimerTest, StartupScriptOutsideTheScriptsFolderIsRefused)
{
    // The file does exist, one level above the scripts folder, and would end the whole test
    // process if it ran.
    ASSERT_TRUE(WriteFileBytes(profile.file("evil.lua"), "os.exit()"));
    appSettings.Scripts.OnStartup = "../evil.lua";
    create();
    runStartup();
    // Refused like a missing file, with the reason in the log.
    EXPECT_EQ(count("Running Lua script: evil.lua\n"), 1);
    // The "Running" line carries the bare file name, while this one and the box keep the path as
    // it was set.
    EXPECT_EQ(count("leaves the scripts folder: ../evil.lua"), 1) << log();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Script file not found (" + profile.path() + "/scripts/../evil.lua).");
    // The rest of the start goes on.
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrScript")->isActive());
}

} // namespace
