// The apply step after a settings change, on the real main window: what
// restarts the engine and what does not, the commands it pushes, the tray
// notifier's scale, and the settings file written every time. A new
// registrar makes the running engine restart and register there.

#include "app/AppStatus.h"
#include "app/FormTrayNotifier.h"
#include "app/Globals.h"
#include "app/HotKeys.h"
#include "app/PortaudioLock.h"
#include "engine/Ua.h"
#include "engine/queues/Command.h"
#include "platform/KeyGrab.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/EngineHost.h"
#include "tests/support/Kamailio.h"
#include "tests/support/NamedChild.h"

#include <QCoreApplication>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <chrono>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace {

class ApplySettingsTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        create();
        drain();
        unlink(Paths::GetConfig().c_str());
    }
    void TearDown() override
    {
        Ua::Instance()->Stop();
        PortaudioLock::Destroy();
        drain();
        MainWindowTest::TearDown();
    }
    static bool configWritten()
    {
        struct stat st;
        return stat(Paths::GetConfig().c_str(), &st) == 0;
    }
    static bool restarting()
    {
        return AppStatus::Hint().find("Restarting UA...") != std::string::npos;
    }
    // Runs the window's events until the engine reported its start.
    bool waitForInitialized()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (AppStatus::Hint().find("Initialized") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // The whole settings with one change, as a patch text.
    static std::string patchOf(const Settings& s)
    {
        TempDir dir;
        EXPECT_EQ(const_cast<Settings&>(s).Write(dir.file("p.json")), 0);
        return ReadFileBytes(dir.file("p.json"));
    }
};

TEST_F(ApplySettingsTest, EmptyPatchChangesNothingAndWritesTheFile)
{
    const Settings before = appSettings;
    child<QMenu>(frmMain, "miSettings")->setEnabled(true);
    EXPECT_EQ(frmMain->UpdateSettingsFromJson("{}"), 0);
    EXPECT_TRUE(configWritten());
    EXPECT_FALSE(restarting());
    EXPECT_TRUE(child<QMenu>(frmMain, "miSettings")->isEnabled());
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(appSettings.uaConf == before.uaConf);
    EXPECT_TRUE(appSettings.frmMain == before.frmMain);
}

// Nothing was merged, so no setting changes; the file is written as after
// every patch.
TEST_F(ApplySettingsTest, InvalidJsonGivesTwoChangesNothingAndStillWrites)
{
    const Settings before = appSettings;
    EXPECT_EQ(frmMain->UpdateSettingsFromJson("{\"frmMain\": "), 2);
    EXPECT_TRUE(configWritten());
    // Writing stamps the program's version into the settings; nothing else
    // may differ.
    Settings expected = before;
    expected.info = appSettings.info;
    EXPECT_FALSE(restarting());
    EXPECT_TRUE(appSettings == expected);
}

TEST_F(ApplySettingsTest, AlwaysOnTopAloneRestartsNothing)
{
    EXPECT_EQ(frmMain->UpdateSettingsFromJson("{\"frmMain\": {\"AlwaysOnTop\": true}}"), 0);
    EXPECT_TRUE(frmMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(restarting());
    EXPECT_TRUE(configWritten());
}

TEST_F(ApplySettingsTest, MessageLoggingIsPushedWithoutARestart)
{
    child<QMenu>(frmMain, "miSettings")->setEnabled(true);
    EXPECT_EQ(frmMain->UpdateSettingsFromJson("{\"uaConf\": {\"logMessages\": true}}"), 0);
    // The engine takes the switch by command; its configuration compares equal.
    EXPECT_FALSE(restarting());
    EXPECT_TRUE(child<QMenu>(frmMain, "miSettings")->isEnabled());
    const std::vector<Command> cmds = drain();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].type, Command::SET_MSG_LOGGING);
    EXPECT_TRUE(cmds[0].state);
}

TEST_F(ApplySettingsTest, TrayNotifierScaleComesBack)
{
    ASSERT_NE(frmTrayNotifier.get(), nullptr);
    const QSize original = frmTrayNotifier->size();
    ASSERT_EQ(frmMain->UpdateSettingsFromJson("{\"frmTrayNotifier\": {\"ScalingPct\": 150}}"), 0);
    EXPECT_NEAR(frmTrayNotifier->width(), original.width() * 1.5, 1);
    EXPECT_NEAR(frmTrayNotifier->height(), original.height() * 1.5, 1);
    ASSERT_EQ(frmMain->UpdateSettingsFromJson("{\"frmTrayNotifier\": {\"ScalingPct\": 100}}"), 0);
    EXPECT_NEAR(frmTrayNotifier->width(), original.width(), 1);
    EXPECT_NEAR(frmTrayNotifier->height(), original.height(), 1);
}

TEST_F(ApplySettingsTest, NewWindowHeightAppliesAtOnce)
{
    const int width = frmMain->width();
    ASSERT_NE(frmMain->height(), 480);
    // The menu rows beyond the first come on top of the height.
    const int rows = child<WrappingMenuBar>(frmMain, "MainMenu")->ExtraHeight();
    ASSERT_EQ(frmMain->UpdateSettingsFromJson("{\"frmMain\": {\"AppHeight\": 480}}"), 0);
    EXPECT_EQ(frmMain->height(), 480 + rows);
    EXPECT_EQ(frmMain->width(), width);
    ASSERT_EQ(frmMain->UpdateSettingsFromJson("{\"frmMain\": {\"AppHeight\": 300}}"), 0);
    EXPECT_EQ(frmMain->height(), 300 + rows);
    // Still a fixed size: the user cannot drag it.
    EXPECT_EQ(frmMain->minimumHeight(), 300 + rows);
    EXPECT_EQ(frmMain->maximumHeight(), 300 + rows);
}

TEST_F(ApplySettingsTest, HiddenMenusFollowTheSettings)
{
    ASSERT_EQ(
        frmMain->UpdateSettingsFromJson("{\"frmMain\": {\"HideTools\": true, \"HideHelp\": true}}"),
        0);
    EXPECT_FALSE(child<QMenu>(frmMain, "miTools")->menuAction()->isVisible());
    EXPECT_FALSE(child<QMenu>(frmMain, "miHelp")->menuAction()->isVisible());
    EXPECT_TRUE(child<QMenu>(frmMain, "miView")->menuAction()->isVisible());
}

TEST_F(ApplySettingsTest, NewRegistrarRestartsTheEngineWhichRegistersThere)
{
    Kamailio k(KamailioOptions{{{"alice", "secret"}}, false, false});
    ASSERT_TRUE(k.Start()) << k.Error();
    appSettings.uaConf = EngineHost::LoopbackConf("alice", "", "secret", 0);
    frmMain->tmrStartupTimer();
    ASSERT_TRUE(waitForInitialized()) << log();

    Settings changed = appSettings;
    changed.uaConf = EngineHost::LoopbackConf("alice", k.HostPort(), "secret", 0);
    ASSERT_EQ(frmMain->UpdateSettingsFromJson(patchOf(changed)), 0);
    EXPECT_TRUE(restarting());
    EXPECT_FALSE(child<QMenu>(frmMain, "miSettings")->isEnabled());
    EXPECT_TRUE(k.WaitForOutput("vorn-peer: REGISTER sip:127.0.0.1", 30000)) << k.Output() << log();
    // The start report enables the item again. Its "Initialized" text may
    // be gone already: the registration's own text follows at once.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return child<QMenu>(frmMain, "miSettings")->isEnabled(); }, 30000))
        << log();
    EXPECT_NE(ReadFileBytes(Paths::GetConfig()).find(k.HostPort()), std::string::npos);
}

// Counts what the apply step asks of the key grabs.
class CountingGrab : public KeyGrab
{
  public:
    bool Grab(int id, int vk, unsigned modifiers) override
    {
        grabs.push_back({vk, modifiers});
        held.insert(id);
        return true;
    }
    void Release(int id) override
    {
        releases++;
        held.erase(id);
    }
    std::vector<std::pair<int, unsigned>> grabs;
    std::set<int> held;
    int releases = 0;
};

TEST_F(ApplySettingsTest, HotKeysRegisterAgainOnlyForAChangedKeyModifiersOrGlobalFlag)
{
    CountingGrab grab;
    KeyGrab::Install(&grab);
    // Whatever fails below, the registry lets go and the grab goes away.
    struct Uninstall
    {
        ~Uninstall()
        {
            hotKeys.RegisterGlobal({}, nullptr);
            KeyGrab::Install(nullptr);
        }
    } const uninstall;
    HotKeyConf f5;
    f5.keyCode = "VK_F5";
    f5.modifiers = HotKeyConf::MOD_CTRL;
    f5.global = true;
    f5.action.type = HotKeyConf::Action::TYPE_ANSWER;
    appSettings.hotkeyConf = {f5};
    frmMain->RegisterGlobalHotKeys();
    ASSERT_EQ(grab.grabs.size(), 1u);

    struct Step
    {
        const char* name;
        std::function<void(HotKeyConf&)> change;
        size_t grabs; // in all, after the step
        int releases;
    } const steps[] = {
        {"action only", [](HotKeyConf& b) { b.action.type = HotKeyConf::Action::TYPE_HANGUP; }, 1,
         0},
        {"modifiers", [](HotKeyConf& b) { b.modifiers = HotKeyConf::MOD_ALT; }, 2, 1},
        {"key", [](HotKeyConf& b) { b.keyCode = "VK_F6"; }, 3, 2},
        {"global flag", [](HotKeyConf& b) { b.global = false; }, 3, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Settings changed = appSettings;
        step.change(changed.hotkeyConf.front());
        ASSERT_EQ(frmMain->UpdateSettingsFromJson(patchOf(changed)), 0);
        EXPECT_EQ(grab.grabs.size(), step.grabs);
        EXPECT_EQ(grab.releases, step.releases);
    }
    EXPECT_EQ(grab.grabs[1], (std::pair<int, unsigned>{0x74, KeyGrab::ALT}));
    EXPECT_EQ(grab.grabs[2], (std::pair<int, unsigned>{0x75, KeyGrab::ALT}));
    EXPECT_TRUE(grab.held.empty());
    // A list that grows registers as well.
    Settings longer = appSettings;
    longer.hotkeyConf.push_back(f5);
    ASSERT_EQ(frmMain->UpdateSettingsFromJson(patchOf(longer)), 0);
    EXPECT_EQ(grab.grabs.size(), 4u);
}

} // namespace
