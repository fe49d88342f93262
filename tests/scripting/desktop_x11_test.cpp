/*
 * Checks window search, key state and message sending from scripts, first against a private Xvfb
 * server and then with no display at all. The first fixture starts the server, points DISPLAY at
 * it and opens its own connection, through which tests create windows and press keys before a
 * script asks about them. DISPLAY belongs to the whole process, so both fixtures save it and put
 * it back.
 */
#include "tests/scripting/ScriptRunFixture.h"
#include "tests/support/Process.h"

#include <QObject>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Scripts' desktop questions against an X server of the test's own, with a
// window the test makes; without a display the same questions give 0.
class DesktopX11Test : public ScriptRunFixture
{
  public:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        const char* old = getenv("DISPLAY");
        oldDisplay_ = old ? old : "";
        hadDisplay_ = old != nullptr;
        // Test programs run side by side: each tries its own numbers, and
        // a number another server holds makes Xvfb end at once. The server
        // prints its number once it is ready.
        for (int i = 0; i < 50 && display_.empty(); i++) {
            // Gives display numbers from 200 to 899. Process 1000 starts at 200 and process 1001
            // at 207, so neighbouring processes begin seven numbers apart and later tries move up
            // by one.
            const std::string n = std::to_string(200 + (getpid() * 7 + i) % 700);
            // Replaces the Process of a failed try, so only the server that became ready is kept.
            xvfb_ = std::make_unique<Process>();
            ASSERT_TRUE(xvfb_->Start({"Xvfb", ":" + n, "-displayfd", "1", "-nolisten", "tcp",
                                      "-screen", "0", "320x240x24"}))
                << xvfb_->Error();
            if (ReadyLine(*xvfb_, n))
                display_ = ":" + n;
        }
        ASSERT_FALSE(display_.empty()) << xvfb_->Output();
        // Set before any script runs, so that code which looks up the default display finds this
        // server.
        setenv("DISPLAY", display_.c_str(), 1);
        d_ = XOpenDisplay(display_.c_str());
        ASSERT_NE(d_, nullptr);
    }

    void TearDown() override
    {
        // Closed while the server still runs, because Xlib by default ends the whole program when
        // it finds a connection broken. The pointer is null if SetUp gave up early, since TearDown
        // runs even then.
        if (d_)
            XCloseDisplay(d_);
        xvfb_.reset();
        // Telling an unset variable from an empty one matters: an unset DISPLAY is removed again,
        // not set to empty text.
        if (hadDisplay_)
            setenv("DISPLAY", oldDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
        ScriptRunFixture::TearDown();
    }

    // True once the server printed its number as a line of its own; false
    // when it failed (its error text names the number after an "(EE)").
    static bool ReadyLine(Process& p, const std::string& n)
    {
        if (!p.WaitForOutput(n + "\n", 20000))
            return false;
        // The added line break lets a number on the very first line match too. With n = 207 the
        // search is for 207 between two line breaks, so a longer line that merely ends in 207 does
        // not count.
        const std::string out = "\n" + p.Output();
        return out.find("(EE)") == std::string::npos &&
               out.find("\n" + n + "\n") != std::string::npos;
    }

    // A top-level window with a title, a class and this process as owner.
    Window MakeWindow(const char* title, const char* resName, const char* resClass)
    {
        Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 10, 10, 0, 0, 0);
        XStoreName(d_, w, title);
        XClassHint hint{const_cast<char*>(resName), const_cast<char*>(resClass)};
        XSetClassHint(d_, w, &hint);
        // Xlib reads properties of format 32 as an array of long, even where long has 64 bits, so
        // a 32-bit variable would be too small here.
        const unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(d_, w, XInternAtom(d_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(d_, w);
        // Waits until the server has handled all requests, so the window and its properties are
        // there for other connections as well.
        XSync(d_, False);
        return w;
    }

    static std::string SelfExe()
    {
        // readlink adds no closing zero, so the string is built from the returned length; a
        // failure gives empty text.
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    }

    std::unique_ptr<Process> xvfb_;
    std::string display_;
    Display* d_ = nullptr;
    std::string oldDisplay_;
    bool hadDisplay_ = false;
};

TEST_F(DesktopX11Test, FindsWindowsByCaptionExecutableAndClass)
{
    // A second window shows that the search picks by title or class and does not just take
    // whatever window exists.
    const Window other = MakeWindow("Other", "other", "Other");
    const Window w = MakeWindow("Vorn helper", "helper", "HelperClass");
    const std::string exe = SelfExe();
    // The full path in upper case still finds the window, so paths compare without case, while the
    // caption 'vorn helper' finds nothing.
    std::string upper = exe;
    for (char& ch : upper)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    // The bare file name is expected to find nothing; the search wants the full path.
    const std::string base = exe.substr(exe.rfind('/') + 1);
    Run("local winapi = require 'vorn_winapi' "
        "print(FindWindowByCaptionAndExeName('Vorn helper')) "
        "print(FindWindowByCaptionAndExeName('vorn helper')) "
        "print(FindWindowByCaptionAndExeName('Vorn helper', '" +
        upper +
        "')) "
        "print(FindWindowByCaptionAndExeName('Vorn helper', '/bin/true')) "
        "print(FindWindowByCaptionAndExeName(nil, '" +
        base +
        "')) "
        "print(winapi.FindWindow('HelperClass')) "
        "print(winapi.FindWindow('helper', 'Vorn helper')) "
        "print(winapi.FindWindow(nil, 'Other')) "
        "print(winapi.FindWindow('nothing'))");
    // Window ids reach Lua as floats, so id 2097153 prints as 2097153.0 and no match prints as
    // 0.0.
    const std::string id = std::to_string(w) + ".0";
    EXPECT_EQ(Printed(), id + "|0.0|" + id + "|0.0|0.0|" + id + "|" + id + "|" +
                             std::to_string(other) + ".0|0.0");
}

TEST_F(DesktopX11Test, KeyHeldDownReadsNegative)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XTEST is the extension that fakes the key presses below; without it the test cannot say
    // anything.
    ASSERT_TRUE(XTestQueryExtension(d_, &eventBase, &errorBase, &major, &minor));
    const KeyCode a = XKeysymToKeycode(d_, XK_a);
    const KeyCode shift = XKeysymToKeycode(d_, XK_Shift_R);
    // The codes are Windows virtual keys: A, either Shift, right Shift, left Shift and B. Only
    // right Shift is pressed, so the left one must stay 0 while the general code reads as held.
    const std::string script = "local winapi = require 'vorn_winapi' "
                               "print(winapi.GetAsyncKeyState(0x41), "
                               "winapi.GetAsyncKeyState(0x10), winapi.GetAsyncKeyState(0xA1), "
                               "winapi.GetAsyncKeyState(0xA0), winapi.GetAsyncKeyState(0x42))";
    Run(script);
    XTestFakeKeyEvent(d_, a, True, 0);
    XTestFakeKeyEvent(d_, shift, True, 0);
    // The server must have taken in both presses before the script asks. A held key then reads
    // -32768, which is the top bit of a signed 16-bit value.
    XSync(d_, False);
    Run(script);
    // Releasing the keys lets the third run show that the state follows the keyboard and is not
    // remembered.
    XTestFakeKeyEvent(d_, a, False, 0);
    XTestFakeKeyEvent(d_, shift, False, 0);
    XSync(d_, False);
    Run(script);
    EXPECT_EQ(
        Printed(),
        "0.0\t0.0\t0.0\t0.0\t0.0|-32768.0\t-32768.0\t-32768.0\t0.0\t0.0|0.0\t0.0\t0.0\t0.0\t0.0");
}

TEST_F(DesktopX11Test, SendMessageSendsNothing)
{
    // Both an existing window and an arbitrary id get the answer 0.0.
    const Window w = MakeWindow("Target", "t", "T");
    Run("local winapi = require 'vorn_winapi' print(winapi.SendMessage(" + std::to_string(w) +
        ", 16, 0, 0), winapi.SendMessage(12345, 1, 2, 3))");
    EXPECT_EQ(Printed(), "0.0\t0.0");
}

// Takes DISPLAY away before the base SetUp and any script, then restores it afterwards. If it was
// unset to begin with, there is nothing to put back.
class DesktopNoDisplay : public ScriptRunFixture
{
  public:
    void SetUp() override
    {
        const char* old = getenv("DISPLAY");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        unsetenv("DISPLAY");
        ScriptRunFixture::SetUp();
    }
    void TearDown() override
    {
        if (had_)
            setenv("DISPLAY", saved_.c_str(), 1);
        ScriptRunFixture::TearDown();
    }
    bool had_ = false;
    std::string saved_;
};

TEST_F(DesktopNoDisplay, EveryAnswerIsZero)
{
    // None of these calls may fail for want of a server; each must return a plain float zero.
    Run("local winapi = require 'vorn_winapi' print(FindWindowByCaptionAndExeName('x'), "
        "winapi.FindWindow(), "
        "winapi.GetAsyncKeyState(0x41), winapi.GetAsyncKeyState(1))");
    EXPECT_EQ(Printed(), "0.0\t0.0\t0.0\t0.0");
}

} // namespace
