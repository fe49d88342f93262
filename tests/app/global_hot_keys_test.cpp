// Global hot keys on an X server of the test's own: keys pressed through
// XTEST reach the main window's actions, a key another client holds is one
// counted failure, the lock keys do not hide a key; without a grabber (the
// offscreen platform) every global key fails as counted. The real program
// grabs on its display and grabs nothing under the offscreen platform.
#include "app/Globals.h"
#include "app/HotKeys.h"
#include "platform/KeyGrab.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/XTestClient.h"
#include "tests/support/NamedChild.h"
#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"
#include "tests/support/Xvfb.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

HotKeyConf globalKey(const char* key, int modifiers, HotKeyConf::Action::Type type, int id = 0)
{
    HotKeyConf b;
    b.keyCode = key;
    b.modifiers = modifiers;
    b.global = true;
    b.action.type = type;
    b.action.id = id;
    return b;
}

class GlobalHotKeysX11 : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_FALSE(server.Display().empty()) << server.Error();
        peer = std::make_unique<XTestClient>(server.Display());
        ASSERT_TRUE(peer->Connected());
        grab = KeyGrab::OpenDisplay();
        ASSERT_NE(grab, nullptr);
        KeyGrab::Install(grab.get());
        create();
    }
    void TearDown() override
    {
        // The registry outlives the window: nothing stays grabbed for the
        // next test.
        hotKeys.RegisterGlobal({}, nullptr);
        MainWindowTest::TearDown();
        KeyGrab::Install(nullptr);
        grab.reset();
    }

    bool waitForClick(int id)
    {
        return QTest::qWaitFor([id] { return frmMain->LastProgrammableBtnClick() == id; }, 10000);
    }

    Xvfb server;
    std::unique_ptr<XTestClient> peer;
    std::unique_ptr<KeyGrab> grab;
};

} // namespace

TEST_F(GlobalHotKeysX11, PressedKeyRunsItsActionEachTime)
{
    appSettings.hotkeyConf = {globalKey("A key", HotKeyConf::MOD_CTRL | HotKeyConf::MOD_ALT,
                                        HotKeyConf::Action::TYPE_BUTTON, 15)};
    frmMain->RegisterGlobalHotKeys();
    EXPECT_TRUE(dialogs.boxes.empty());
    peer->Tap({"Control_L", "Alt_L", "a"});
    ASSERT_TRUE(waitForClick(15));
    // The system drops a held key's repeats, so a second press within the
    // anti-repeat time fires again.
    frmMain->ClickProgrammableButton(7);
    peer->Tap({"Control_L", "Alt_L", "a"});
    ASSERT_TRUE(waitForClick(15));
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrAntirepeat")->isActive());
}

TEST_F(GlobalHotKeysX11, KeyAnotherClientHoldsIsOneFailure)
{
    peer->Grab("b", XTestClient::kControl);
    appSettings.hotkeyConf = {
        globalKey("A key", HotKeyConf::MOD_CTRL, HotKeyConf::Action::TYPE_BUTTON, 15),
        globalKey("B key", HotKeyConf::MOD_CTRL, HotKeyConf::Action::TYPE_BUTTON, 16)};
    frmMain->RegisterGlobalHotKeys();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Failed to register 1 global hotkey(s), see log for details");
    EXPECT_EQ(dialogs.boxes[0].caption, frmMain->windowTitle().toStdString());
    EXPECT_EQ(count("Failed to register global hotkey Ctrl+B key\n"), 1) << log();
    EXPECT_EQ(count("Failed to register global hotkey"), 1);
    // The other key works.
    peer->Tap({"Control_L", "a"});
    ASSERT_TRUE(waitForClick(15));

    // Once the other client lets go, the next sync takes the key.
    peer->Ungrab("b", XTestClient::kControl);
    frmMain->RegisterGlobalHotKeys();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    peer->Tap({"Control_L", "b"});
    ASSERT_TRUE(waitForClick(16));
}

TEST_F(GlobalHotKeysX11, KeyMatchesWithNumLockAndCapsLockOn)
{
    appSettings.hotkeyConf = {globalKey("VK_F9", 0, HotKeyConf::Action::TYPE_BUTTON, 20)};
    frmMain->RegisterGlobalHotKeys();
    peer->Tap({"Num_Lock"});
    peer->Tap({"Caps_Lock"});
    peer->Tap({"F9"});
    ASSERT_TRUE(waitForClick(20));
    peer->Tap({"Num_Lock"});
    peer->Tap({"Caps_Lock"});
}

TEST_F(GlobalHotKeysX11, DroppedKeyIsReleasedAtTheNextSync)
{
    appSettings.hotkeyConf = {globalKey("VK_F9", 0, HotKeyConf::Action::TYPE_BUTTON, 20)};
    frmMain->RegisterGlobalHotKeys();
    EXPECT_FALSE(peer->CanGrab("F9", 0));
    appSettings.hotkeyConf.clear();
    frmMain->RegisterGlobalHotKeys();
    EXPECT_TRUE(peer->CanGrab("F9", 0));
}

// The keypad, the lock, print and application keys and the media and
// browser keys each grab the X key of their own row of the key table.
TEST_F(GlobalHotKeysX11, KeypadMediaAndBrowserKeysGrabTheirXKeys)
{
    const struct
    {
        const char* keyName;
        const char* xKey;
    } keys[] = {
        {"VK_NUMPAD0", "KP_0"},
        {"VK_NUMPAD5", "KP_5"},
        {"VK_NUMPAD9", "KP_9"},
        {"VK_MULTIPLY", "KP_Multiply"},
        {"VK_ADD", "KP_Add"},
        {"VK_SUBTRACT", "KP_Subtract"},
        // The keypad's point key: KP_Delete first, KP_Decimal with Num Lock.
        {"VK_DECIMAL", "KP_Delete"},
        {"VK_DIVIDE", "KP_Divide"},
        {"VK_APPS", "Menu"},
        // Enter of the keypad is Enter.
        {"VK_RETURN", "KP_Enter"},
        {"VK_SNAPSHOT", "Print"},
        {"VK_BROWSER_BACK", "XF86Back"},
        {"VK_BROWSER_FORWARD", "XF86Forward"},
        {"VK_BROWSER_REFRESH", "XF86Reload"},
        {"VK_BROWSER_STOP", "Cancel"},
        {"VK_BROWSER_SEARCH", "XF86Search"},
        {"VK_BROWSER_FAVORITES", "XF86Favorites"},
        {"VK_BROWSER_HOME", "XF86HomePage"},
        {"VK_LAUNCH_MEDIA_SELECT", "XF86AudioMedia"},
        {"VK_LAUNCH_APP1", "XF86MyComputer"},
        {"VK_LAUNCH_APP2", "XF86Calculator"},
        {"VK_VOLUME_MUTE", "XF86AudioMute"},
        {"VK_VOLUME_DOWN", "XF86AudioLowerVolume"},
        {"VK_VOLUME_UP", "XF86AudioRaiseVolume"},
        {"VK_MEDIA_NEXT_TRACK", "XF86AudioNext"},
        {"VK_MEDIA_PREV_TRACK", "XF86AudioPrev"},
        {"VK_MEDIA_STOP", "XF86AudioStop"},
        {"VK_MEDIA_PLAY_PAUSE", "XF86AudioPlay"},
        {"VK_LAUNCH_MAIL", "XF86Mail"},
        {"VK_CAPITAL", "Caps_Lock"},
    };
    int id = 15;
    for (const auto& k : keys)
        appSettings.hotkeyConf.push_back(
            globalKey(k.keyName, 0, HotKeyConf::Action::TYPE_BUTTON, id++));
    frmMain->RegisterGlobalHotKeys();
    EXPECT_TRUE(dialogs.boxes.empty()) << log();
    id = 15;
    // The keypad types digits and the point.
    peer->Tap({"Num_Lock"});
    for (const auto& k : keys) {
        frmMain->ClickProgrammableButton(7);
        peer->Tap({k.xKey});
        EXPECT_TRUE(waitForClick(id)) << k.keyName << " " << k.xKey;
        id++;
    }
    // The locks back off.
    peer->Tap({"Caps_Lock"});
    peer->Tap({"Num_Lock"});
}

TEST_F(MainWindowTest, WithoutAGrabberEveryGlobalKeyIsCountedAndLogged)
{
    create();
    appSettings.hotkeyConf = {globalKey("VK_F5", HotKeyConf::MOD_CTRL | HotKeyConf::MOD_ALT,
                                        HotKeyConf::Action::TYPE_ANSWER),
                              globalKey("A key", 0, HotKeyConf::Action::TYPE_HANGUP)};
    frmMain->RegisterGlobalHotKeys();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Failed to register 2 global hotkey(s), see log for details");
    EXPECT_EQ(count("Failed to register global hotkey Ctrl+Alt+VK_F5\n"), 1) << log();
    EXPECT_EQ(count("Failed to register global hotkey A key\n"), 1);
    hotKeys.RegisterGlobal({}, nullptr);
}

namespace {

// Grants every grab; presses come from the test.
class GrantingGrab : public KeyGrab
{
  public:
    bool Grab(int, int, unsigned) override { return true; }
    void Release(int) override {}
};

} // namespace

TEST_F(MainWindowTest, PressOfAGrabbedIdRunsItsActionAndAnUnknownIdNothing)
{
    GrantingGrab grant;
    KeyGrab::Install(&grant);
    struct Uninstall
    {
        ~Uninstall()
        {
            hotKeys.RegisterGlobal({}, nullptr);
            KeyGrab::Install(nullptr);
        }
    } const uninstall;
    create();
    appSettings.hotkeyConf = {globalKey("VK_F5", 0, HotKeyConf::Action::TYPE_BUTTON, 15),
                              globalKey("VK_F6", 0, HotKeyConf::Action::TYPE_BUTTON, 16)};
    frmMain->RegisterGlobalHotKeys();
    ASSERT_EQ(hotKeys.Entries().size(), 2u);
    const int f6 = hotKeys.Entries().back().systemId;
    KeyGrab::Pressed(f6 + 1000);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), -1);
    KeyGrab::Pressed(f6);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 16);
    // The window gone, a press reaches nothing.
    DestroyForms();
    KeyGrab::Pressed(f6);
}

namespace {

// The real program on the test's X server.
class GlobalHotKeysProgram : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(server.Display().empty()) << server.Error();
        peer = std::make_unique<XTestClient>(server.Display());
        ASSERT_TRUE(peer->Connected());
        Settings s;
        s.Logging.LogToFile = true;
        s.Logging.Flush = true;
        s.hotkeyConf = {globalKey("A key", HotKeyConf::MOD_CTRL | HotKeyConf::MOD_ALT,
                                  HotKeyConf::Action::TYPE_ANSWER)};
        ASSERT_EQ(s.Write(profile.file("vorn.json")), 0);
    }
    void TearDown() override
    {
        if (program.Running())
            program.Stop(15000);
    }

    void start(const std::string& platform)
    {
        ASSERT_TRUE(program.Start({kProgram, "/profiledir=" + profile.path()},
                                  {"QT_QPA_PLATFORM=" + platform, "DISPLAY=" + server.Display(),
                                   "XDG_RUNTIME_DIR=" + runtime.path()}))
            << program.Error();
    }
    std::string log() const
    {
        std::string text = ReadFileBytes(profile.file("vorn.log"));
        std::erase(text, '\r');
        return text;
    }
    template <typename Condition> bool waitFor(Condition condition)
    {
        // A program that ended brings nothing more about: no use waiting on.
        bool met = false;
        PollUntil([&] { return (met = condition()) || !program.Running(); }, 30000);
        return met;
    }

    static inline const std::string kProgram = VORN_TEST_BINARY_DIR "/../vorn";
    Xvfb server;
    std::unique_ptr<XTestClient> peer;
    TempDir profile;
    TempDir runtime;
    Process program;
};

} // namespace

TEST_F(GlobalHotKeysProgram, GrabsOnItsDisplayAndRunsTheAction)
{
    start("xcb");
    // Probing is itself a grab: one made while the program registers would
    // take the key from it. The plugin scan is logged once the hot keys are
    // registered.
    ASSERT_TRUE(waitFor([&] {
        return log().find("Enumerating phone device dlls...\n") != std::string::npos;
    })) << program.Output()
        << log();
    EXPECT_FALSE(peer->CanGrab("a", XTestClient::kControl | XTestClient::kAlt)) << log();
    peer->Tap({"Control_L", "Alt_L", "a"});
    ASSERT_TRUE(waitFor([&] {
        return log().find("Answer: no incoming call") != std::string::npos;
    })) << log();
}

TEST_F(GlobalHotKeysProgram, OffscreenGrabsNothing)
{
    start("offscreen");
    ASSERT_TRUE(waitFor([&] {
        return log().find("Failed to register global hotkey Ctrl+Alt+A key\n") != std::string::npos;
    })) << program.Output()
        << log();
    EXPECT_TRUE(peer->CanGrab("a", XTestClient::kControl | XTestClient::kAlt));
}
