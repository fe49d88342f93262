// The X11 key grabber on an X server of the test's own: keys pressed
// through XTEST, another client holding keys, the lock keys on, held keys
// and keys the grabber has no symbol for.
#include "platform/KeyGrab.h"
#include "tests/support/Xvfb.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <poll.h>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int kF5 = 0x74;
constexpr int kF6 = 0x75;

class KeyGrabX11 : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(server.Display().empty()) << server.Error();
        peer = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(peer, nullptr);
        grab = KeyGrab::OpenDisplay();
        ASSERT_NE(grab, nullptr);
        KeyGrab::SetPressHandler([this](int id) { pressed.push_back(id); });
    }
    void TearDown() override
    {
        KeyGrab::SetPressHandler(nullptr);
        grab.reset();
        if (peer)
            XCloseDisplay(peer);
    }

    KeyCode code(KeySym sym) { return XKeysymToKeycode(peer, sym); }
    // Presses or releases keys as the keyboard would.
    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(peer, code(sym), down ? True : False, 0);
        XSync(peer, False);
    }
    void tap(std::initializer_list<KeySym> keys)
    {
        for (KeySym k : keys)
            key(k, true);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            key(*it, false);
    }
    // Reads the grabber's events until `count` presses came, or 10 s passed.
    bool waitForPresses(size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pressed.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{grab->EventFd(), POLLIN, 0};
            poll(&p, 1, 100);
            grab->ProcessEvents();
        }
        return pressed.size() >= count;
    }
    // Whether a client could grab the key now (no one else holds it).
    bool peerCanGrab(KeySym sym, unsigned mods)
    {
        errors = 0;
        XErrorHandler old = XSetErrorHandler(countError);
        XGrabKey(peer, code(sym), mods, DefaultRootWindow(peer), False, GrabModeAsync,
                 GrabModeAsync);
        XSync(peer, False);
        XUngrabKey(peer, code(sym), mods, DefaultRootWindow(peer));
        XSync(peer, False);
        XSetErrorHandler(old);
        return errors == 0;
    }
    static int countError(Display*, XErrorEvent*)
    {
        errors++;
        return 0;
    }

    static inline int errors = 0;
    Xvfb server;
    Display* peer = nullptr;
    std::unique_ptr<KeyGrab> grab;
    std::vector<int> pressed;
};

} // namespace

TEST(KeyGrabNoDisplay, NoServerMeansNoGrabber)
{
    const char* old = getenv("DISPLAY");
    const std::string saved = old ? old : "";
    // A display number no server listens on.
    setenv("DISPLAY", ":1999", 1);
    EXPECT_EQ(KeyGrab::OpenDisplay(), nullptr);
    unsetenv("DISPLAY");
    EXPECT_EQ(KeyGrab::OpenDisplay(), nullptr);
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(KeyGrabX11, PressedKeyReachesTheHandlerWithItsId)
{
    // Not Ctrl+Alt+F5: the server's keyboard map takes Ctrl+Alt+F-keys to
    // switch consoles.
    ASSERT_TRUE(grab->Grab(7, 0x41, KeyGrab::CTRL | KeyGrab::ALT));
    ASSERT_TRUE(grab->Grab(8, kF6, 0));
    tap({XK_Control_L, XK_Alt_L, XK_a});
    tap({XK_F6});
    ASSERT_TRUE(waitForPresses(2));
    EXPECT_EQ(pressed, (std::vector<int>{7, 8}));
}

TEST_F(KeyGrabX11, OtherModifiersDoNotMatch)
{
    ASSERT_TRUE(grab->Grab(1, kF5, KeyGrab::CTRL));
    ASSERT_TRUE(grab->Grab(2, kF6, 0));
    // Not grabbed: Ctrl+Shift+F5 and F5 alone.
    tap({XK_Control_L, XK_Shift_L, XK_F5});
    tap({XK_F5});
    tap({XK_F6});
    ASSERT_TRUE(waitForPresses(1));
    EXPECT_EQ(pressed, std::vector<int>{2});
}

TEST_F(KeyGrabX11, KeyAnotherClientHoldsIsRefused)
{
    XGrabKey(peer, code(XK_F5), ControlMask, DefaultRootWindow(peer), False, GrabModeAsync,
             GrabModeAsync);
    XSync(peer, False);
    EXPECT_FALSE(grab->Grab(1, kF5, KeyGrab::CTRL));
    // The refusal costs nothing else: other keys grab and work.
    ASSERT_TRUE(grab->Grab(2, kF5, KeyGrab::SHIFT));
    tap({XK_Shift_L, XK_F5});
    ASSERT_TRUE(waitForPresses(1));
    EXPECT_EQ(pressed, std::vector<int>{2});

    XUngrabKey(peer, code(XK_F5), ControlMask, DefaultRootWindow(peer));
    XSync(peer, False);
    EXPECT_TRUE(grab->Grab(1, kF5, KeyGrab::CTRL));
}

TEST_F(KeyGrabX11, RefusedGrabLeavesNoPartOfItBehind)
{
    // Only the Caps Lock variant is taken: the grabber gives up the rest.
    XGrabKey(peer, code(XK_F5), ControlMask | LockMask, DefaultRootWindow(peer), False,
             GrabModeAsync, GrabModeAsync);
    XSync(peer, False);
    EXPECT_FALSE(grab->Grab(1, kF5, KeyGrab::CTRL));
    XUngrabKey(peer, code(XK_F5), ControlMask | LockMask, DefaultRootWindow(peer));
    XSync(peer, False);
    EXPECT_TRUE(peerCanGrab(XK_F5, ControlMask));
}

TEST_F(KeyGrabX11, ReleasedKeyIsFreeAndSilent)
{
    ASSERT_TRUE(grab->Grab(1, kF5, 0));
    ASSERT_TRUE(grab->Grab(2, kF6, 0));
    EXPECT_FALSE(peerCanGrab(XK_F5, 0));
    grab->Release(1);
    EXPECT_TRUE(peerCanGrab(XK_F5, 0));
    tap({XK_F5});
    tap({XK_F6});
    ASSERT_TRUE(waitForPresses(1));
    EXPECT_EQ(pressed, std::vector<int>{2});
    // Releasing an id never grabbed does nothing.
    grab->Release(99);
}

struct LockCase
{
    const char* name;
    std::vector<KeySym> locks;
};

class KeyGrabX11Locks : public KeyGrabX11, public ::testing::WithParamInterface<LockCase>
{
};

TEST_P(KeyGrabX11Locks, KeyMatchesWithTheLocksOn)
{
    ASSERT_TRUE(grab->Grab(3, kF5, KeyGrab::CTRL));
    for (KeySym lock : GetParam().locks)
        tap({lock});
    tap({XK_Control_L, XK_F5});
    ASSERT_TRUE(waitForPresses(1));
    EXPECT_EQ(pressed, std::vector<int>{3});
    for (KeySym lock : GetParam().locks)
        tap({lock});
}

INSTANTIATE_TEST_SUITE_P(Locks, KeyGrabX11Locks,
                         ::testing::Values(LockCase{"None", {}}, LockCase{"NumLock", {XK_Num_Lock}},
                                           LockCase{"CapsLock", {XK_Caps_Lock}},
                                           LockCase{"Both", {XK_Num_Lock, XK_Caps_Lock}}),
                         [](const ::testing::TestParamInfo<LockCase>& info) {
                             return info.param.name;
                         });

TEST_F(KeyGrabX11, HeldKeyFiresOnceAndEachNewPressAgain)
{
    ASSERT_TRUE(grab->Grab(4, kF5, 0));
    ASSERT_TRUE(grab->Grab(5, kF6, 0));
    // The server repeats a held key quickly: read until it has repeated.
    XkbSetAutoRepeatRate(peer, XkbUseCoreKbd, 20, 10);
    XSync(peer, False);
    key(XK_F5, true);
    int keyEvents = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (keyEvents < 10 && std::chrono::steady_clock::now() < end) {
        pollfd p{grab->EventFd(), POLLIN, 0};
        poll(&p, 1, 100);
        keyEvents += grab->ProcessEvents();
    }
    key(XK_F5, false);
    ASSERT_GE(keyEvents, 10);
    tap({XK_F6});
    ASSERT_TRUE(waitForPresses(2));
    EXPECT_EQ(pressed, (std::vector<int>{4, 5}));
    // Pressed again at once: it fires again.
    tap({XK_F5});
    ASSERT_TRUE(waitForPresses(3));
    EXPECT_EQ(pressed, (std::vector<int>{4, 5, 4}));
}

TEST_F(KeyGrabX11, KeysWithoutASymbolOrTakenTwiceAreRefused)
{
    // Mouse buttons and IME keys have no key on X.
    EXPECT_FALSE(grab->Grab(1, 0x01, 0));
    EXPECT_FALSE(grab->Grab(1, 0x1E, 0));
    EXPECT_FALSE(grab->Grab(1, -1, 0));
    ASSERT_TRUE(grab->Grab(1, kF5, 0));
    // The same keys under another id, and another key under a taken id.
    EXPECT_FALSE(grab->Grab(2, kF5, 0));
    EXPECT_FALSE(grab->Grab(1, kF6, 0));
}

TEST_F(KeyGrabX11, EveryTableKeyWithASymbolGrabsOnThisServer)
{
    // Letters, digits, keypad, function, navigation and media keys.
    for (int vk : {0x41, 0x5A, 0x30, 0x39, 0x60, 0x69, 0x6B, 0x70, 0x7B, 0x0D, 0x1B, 0x20, 0x21,
                   0x25, 0x2E, 0xAD, 0xB3}) {
        SCOPED_TRACE(vk);
        EXPECT_TRUE(grab->Grab(vk, vk, KeyGrab::CTRL | KeyGrab::SHIFT | KeyGrab::ALT));
    }
}
