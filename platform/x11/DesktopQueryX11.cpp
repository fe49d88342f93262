/*
 * Answers window searches and key state queries from the X server. Each query opens its own
 * connection and closes it on return, so nothing is kept between calls. The searches walk the
 * top-level windows in list order and return the first that passes the tests asked for, while the
 * key query reads either the pointer's button mask or the key map. The helpers copy what Xlib
 * returns and free its buffers.
 */
#include "platform/DesktopQuery.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Scripts ask by Windows terms; X11 answers: top-level windows are the
// window manager's client list (or the root's children without one), a
// window's program is the executable of its _NET_WM_PID, keys are read
// from the server's key map. Without a display every answer is 0.

namespace {

// Closes the connection on every way out of a query. The display is null when none could be
// opened, so users test d before any other call.
class DisplayConnection
{
  public:
    DisplayConnection() : d(XOpenDisplay(nullptr)) {}
    ~DisplayConnection()
    {
        if (d)
            XCloseDisplay(d);
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
    Display* d;
};

// A property of 32-bit items (returned as longs by Xlib).
std::vector<unsigned long> CardinalProperty(Display* d, Window w, const char* name, Atom type)
{
    std::vector<unsigned long> items;
    Atom actual = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks only for an atom that already exists: if no client ever created the name, no window can
    // have the property.
    const Atom prop = XInternAtom(d, name, True);
    if (prop == None)
        return items;
    // The length counts 32-bit units, so at most 65536 items are read. A property of another type
    // yields no items.
    if (XGetWindowProperty(d, w, prop, 0, 1 << 16, False, type, &actual, &format, &n, &after,
                           &data) == Success &&
        data && format == 32) {
        const unsigned long* p = reinterpret_cast<const unsigned long*>(data);
        items.assign(p, p + n);
    }
    if (data)
        XFree(data);
    return items;
}

// An empty client list is treated like a missing one. The root's children may then include windows
// that are not application windows, such as window manager frames.
std::vector<Window> TopLevelWindows(Display* d)
{
    const Window root = DefaultRootWindow(d);
    std::vector<Window> windows;
    for (unsigned long w : CardinalProperty(d, root, "_NET_CLIENT_LIST", XA_WINDOW))
        windows.push_back(static_cast<Window>(w));
    if (!windows.empty())
        return windows;
    Window rootRet = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, root, &rootRet, &parent, &children, &n) && children) {
        windows.assign(children, children + n);
        XFree(children);
    }
    return windows;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME when that is missing or empty. A
// window with neither gives an empty string.
std::string Caption(Display* d, Window w)
{
    std::string text;
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", True);
    if (netName != None && utf8 != None) {
        Atom actual = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, netName, 0, 1 << 16, False, utf8, &actual, &format, &n, &after,
                               &data) == Success &&
            data && format == 8)
            text.assign(reinterpret_cast<const char*>(data), n);
        if (data)
            XFree(data);
        if (!text.empty())
            return text;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

// Folds only A to Z; other bytes, including those of UTF-8 letters, must match exactly.
bool EqualsIgnoringAsciiCase(const std::string& a, const char* b)
{
    if (a.size() != strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        auto lower = [](unsigned char c) {
            return (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
        };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The full path of the window's program, or empty when the window names no process or the link
// can't be read.
std::string Executable(Display* d, Window w)
{
    const std::vector<unsigned long> pid = CardinalProperty(d, w, "_NET_WM_PID", XA_CARDINAL);
    if (pid.empty())
        return "";
    char buf[4096];
    const std::string link = "/proc/" + std::to_string(pid[0]) + "/exe";
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Either half of WM_CLASS may match, the instance name or the class name, and case counts.
bool HasClass(Display* d, Window w, const char* className)
{
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint))
        return false;
    const bool match = (hint.res_name && strcmp(hint.res_name, className) == 0) ||
                       (hint.res_class && strcmp(hint.res_class, className) == 0);
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return match;
}

// Windows virtual-key codes to the key symbols of X11; where Windows has one
// code for both keys (shift, control, alt), either key counts.
struct KeyMapping
{
    int vk;
    // The second entry is 0 when a single key symbol is enough.
    KeySym syms[2];
};

const KeyMapping kKeys[] = {
    {0x08, {XK_BackSpace, 0}},
    {0x09, {XK_Tab, 0}},
    {0x0D, {XK_Return, XK_KP_Enter}},
    {0x10, {XK_Shift_L, XK_Shift_R}},
    {0x11, {XK_Control_L, XK_Control_R}},
    {0x12, {XK_Alt_L, XK_Alt_R}},
    {0x13, {XK_Pause, 0}},
    {0x14, {XK_Caps_Lock, 0}},
    {0x1B, {XK_Escape, 0}},
    {0x20, {XK_space, 0}},
    {0x21, {XK_Prior, 0}},
    {0x22, {XK_Next, 0}},
    {0x23, {XK_End, 0}},
    {0x24, {XK_Home, 0}},
    {0x25, {XK_Left, 0}},
    {0x26, {XK_Up, 0}},
    {0x27, {XK_Right, 0}},
    {0x28, {XK_Down, 0}},
    {0x2C, {XK_Print, 0}},
    {0x2D, {XK_Insert, 0}},
    {0x2E, {XK_Delete, 0}},
    {0x5B, {XK_Super_L, 0}},
    {0x5C, {XK_Super_R, 0}},
    {0x5D, {XK_Menu, 0}},
    {0x6A, {XK_KP_Multiply, 0}},
    {0x6B, {XK_KP_Add, 0}},
    {0x6D, {XK_KP_Subtract, 0}},
    {0x6E, {XK_KP_Decimal, 0}},
    {0x6F, {XK_KP_Divide, 0}},
    {0x90, {XK_Num_Lock, 0}},
    {0x91, {XK_Scroll_Lock, 0}},
    {0xA0, {XK_Shift_L, 0}},
    {0xA1, {XK_Shift_R, 0}},
    {0xA2, {XK_Control_L, 0}},
    {0xA3, {XK_Control_R, 0}},
    {0xA4, {XK_Alt_L, 0}},
    {0xA5, {XK_Alt_R, 0}},
};

// Digits, letters, keypad digits and function keys form runs in both numberings and are computed:
// 0x43 ('C') gives XK_c, 0x87 gives XK_F24. The rest comes from the table; an unknown code gives
// an empty list and so counts as not pressed.
std::vector<KeySym> SymsFor(int vk)
{
    if (vk >= '0' && vk <= '9')
        return {static_cast<KeySym>(XK_0 + (vk - '0'))};
    if (vk >= 'A' && vk <= 'Z')
        return {static_cast<KeySym>(XK_a + (vk - 'A'))};
    if (vk >= 0x60 && vk <= 0x69)
        return {static_cast<KeySym>(XK_KP_0 + (vk - 0x60))};
    if (vk >= 0x70 && vk <= 0x87)
        return {static_cast<KeySym>(XK_F1 + (vk - 0x70))};
    for (const KeyMapping& k : kKeys)
        if (k.vk == vk) {
            std::vector<KeySym> syms{k.syms[0]};
            if (k.syms[1])
                syms.push_back(k.syms[1]);
            return syms;
        }
    return {};
}

// The top bit of a 16-bit value, sign-extended, as Windows reports a key held down; callers can
// test for a negative result.
constexpr int kKeyDown = -32768;

} // namespace

// A null argument is not tested, but both null finds nothing. The caption must match exactly; the
// program is compared as a whole path, so a bare file name does not match.
uint64_t DesktopQuery_FindWindowByCaptionAndExe(const char* caption, const char* exe)
{
    DisplayConnection c;
    if (!c.d || (!caption && !exe))
        return 0;
    for (Window w : TopLevelWindows(c.d)) {
        if (caption) {
            const std::string text = Caption(c.d, w);
            // A window without a title never matches here, not even an empty caption.
            if (text.empty() || text != caption)
                continue;
        }
        if (exe) {
            const std::string path = Executable(c.d, w);
            if (path.empty() || !EqualsIgnoringAsciiCase(path, exe))
                continue;
        }
        return w;
    }
    return 0;
}

// Null arguments match any window, so two nulls give the first one listed. Unlike the search
// above, an empty caption finds an untitled window.
uint64_t DesktopQuery_FindWindow(const char* className, const char* caption)
{
    DisplayConnection c;
    if (!c.d)
        return 0;
    for (Window w : TopLevelWindows(c.d)) {
        if (caption && Caption(c.d, w) != caption)
            continue;
        if (className && !HasClass(c.d, w, className))
            continue;
        return w;
    }
    return 0;
}

int DesktopQuery_AsyncKeyState(int vk)
{
    DisplayConnection c;
    if (!c.d)
        return 0;
    // The mouse buttons: left, right, middle.
    unsigned int mask = 0;
    // X numbers the right button 3 and the middle one 2, hence the crossed masks.
    if (vk == 1)
        mask = Button1Mask;
    else if (vk == 2)
        mask = Button3Mask;
    else if (vk == 4)
        mask = Button2Mask;
    if (mask) {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int state = 0;
        XQueryPointer(c.d, DefaultRootWindow(c.d), &root, &child, &rx, &ry, &wx, &wy, &state);
        return (state & mask) ? kKeyDown : 0;
    }
    // 256 bits, one for each key code.
    char keys[32];
    XQueryKeymap(c.d, keys);
    for (KeySym sym : SymsFor(vk)) {
        const KeyCode code = XKeysymToKeycode(c.d, sym);
        // Code 0 means the keyboard has no such key. Key code 38 is bit 6 of byte 4.
        if (code && (keys[code / 8] & (1 << (code % 8))))
            return kKeyDown;
    }
    return 0;
}
