#include "platform/KeyGrab.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

// Global hot keys as passive key grabs on the root window of our own
// connection to the X server. Each key is grabbed with its modifiers alone
// and again with Caps Lock and Num Lock on, so the locks do not hide it.
// Every batch of requests is checked on the spot (an error handler of our
// own and XSync), so a key another client holds is a refused grab, never
// an X error ending the program.

namespace {

// The key symbol of a Windows virtual-key code of the key table; 0 for
// the codes that have no key on X (mouse buttons, IME and 3270 keys).
KeySym VirtualKeyToKeySym(int vk)
{
    if (vk >= 0x30 && vk <= 0x39)
        return XK_0 + (vk - 0x30);
    if (vk >= 0x41 && vk <= 0x5A)
        return XK_a + (vk - 0x41);
    if (vk >= 0x60 && vk <= 0x69)
        return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    switch (vk) {
    case 0x03:
        return XK_Cancel;
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0C:
        return XK_Clear;
    case 0x0D:
        return XK_Return;
    case 0x13:
        return XK_Pause;
    case 0x14:
        return XK_Caps_Lock;
    case 0x15:
        return XK_Hangul;
    case 0x17:
        return XK_Hangul_Jeonja;
    case 0x19:
        return XK_Hangul_Hanja;
    case 0x1B:
        return XK_Escape;
    case 0x1C:
        return XK_Henkan;
    case 0x1D:
        return XK_Muhenkan;
    case 0x1F:
        return XK_Mode_switch;
    case 0x20:
        return XK_space;
    case 0x21:
        return XK_Prior;
    case 0x22:
        return XK_Next;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    case 0x29:
        return XK_Select;
    case 0x2B:
        return XK_Execute;
    case 0x2C:
        return XK_Print;
    case 0x2D:
        return XK_Insert;
    case 0x2E:
        return XK_Delete;
    case 0x2F:
        return XK_Help;
    case 0x5B:
        return XK_Super_L;
    case 0x5C:
        return XK_Super_R;
    case 0x5D:
        return XK_Menu;
    case 0x5F:
        return XF86XK_Sleep;
    case 0x6A:
        return XK_KP_Multiply;
    case 0x6B:
        return XK_KP_Add;
    case 0x6C:
        return XK_KP_Separator;
    case 0x6D:
        return XK_KP_Subtract;
    case 0x6E:
        return XK_KP_Decimal;
    case 0x6F:
        return XK_KP_Divide;
    case 0x90:
        return XK_Num_Lock;
    case 0x91:
        return XK_Scroll_Lock;
    case 0xA4:
        return XK_Alt_L;
    case 0xA5:
        return XK_Alt_R;
    case 0xA6:
        return XF86XK_Back;
    case 0xA7:
        return XF86XK_Forward;
    // What the keyboards' Refresh and Stop keys give in the usual keymaps;
    // the names of their own come second (SecondKeySym).
    case 0xA8:
        return XF86XK_Reload;
    case 0xA9:
        return XK_Cancel;
    case 0xAA:
        return XF86XK_Search;
    case 0xAB:
        return XF86XK_Favorites;
    case 0xAC:
        return XF86XK_HomePage;
    case 0xAD:
        return XF86XK_AudioMute;
    case 0xAE:
        return XF86XK_AudioLowerVolume;
    case 0xAF:
        return XF86XK_AudioRaiseVolume;
    case 0xB0:
        return XF86XK_AudioNext;
    case 0xB1:
        return XF86XK_AudioPrev;
    case 0xB2:
        return XF86XK_AudioStop;
    case 0xB3:
        return XF86XK_AudioPlay;
    case 0xB4:
        return XF86XK_Mail;
    case 0xB5:
        return XF86XK_AudioMedia;
    case 0xB6:
        return XF86XK_MyComputer;
    case 0xB7:
        return XF86XK_Calculator;
    case 0xFE:
        return XK_Clear;
    default:
        return 0;
    }
}

// The other key symbol of the same key, on keyboards or in keymaps that
// give that one; 0 for none. Enter is Enter on either block.
KeySym SecondKeySym(int vk)
{
    switch (vk) {
    case 0x0D:
        return XK_KP_Enter;
    case 0xA8:
        return XF86XK_Refresh;
    case 0xA9:
        return XF86XK_Stop;
    default:
        return 0;
    }
}

// Errors of requests on one display, counted while a batch is checked.
// Errors of other connections go to the handler that was there before.
Display* checkedDisplay = nullptr;
int checkedErrors = 0;
XErrorHandler previousHandler = nullptr;

int CountError(Display* d, XErrorEvent* e)
{
    if (d == checkedDisplay) {
        checkedErrors++;
        return 0;
    }
    return previousHandler ? previousHandler(d, e) : 0;
}

// Scope of one checked batch: the number of errors its requests caused.
class CheckedRequests
{
  public:
    explicit CheckedRequests(Display* d) : d_(d)
    {
        checkedDisplay = d_;
        previousHandler = XSetErrorHandler(CountError);
        XSync(d_, False);
        checkedErrors = 0;
    }
    ~CheckedRequests()
    {
        XSync(d_, False);
        XSetErrorHandler(previousHandler);
        checkedDisplay = nullptr;
    }
    CheckedRequests(const CheckedRequests&) = delete;
    CheckedRequests& operator=(const CheckedRequests&) = delete;

    int Errors()
    {
        XSync(d_, False);
        return checkedErrors;
    }

  private:
    Display* d_;
};

class X11KeyGrab : public KeyGrab
{
  public:
    explicit X11KeyGrab(Display* d) : d_(d), root_(DefaultRootWindow(d))
    {
        // Held keys then repeat as presses alone, which ProcessEvents drops.
        CheckedRequests check(d_);
        Bool supported = False;
        XkbSetDetectableAutoRepeat(d_, True, &supported);
    }
    ~X11KeyGrab() override
    {
        {
            CheckedRequests check(d_);
            for (const auto& [id, g] : grabs_)
                ungrab(g);
        }
        XCloseDisplay(d_);
    }
    X11KeyGrab(const X11KeyGrab&) = delete;
    X11KeyGrab& operator=(const X11KeyGrab&) = delete;

    bool Grab(int id, int vk, unsigned modifiers) override
    {
        const Grabbed g{keyCodesOf(vk), x11Modifiers(modifiers)};
        if (g.codes.empty() || grabs_.count(id))
            return false;
        // One registration per key and modifiers, as a second one of the
        // same keys would silently take over the first.
        for (const auto& [other, h] : grabs_) {
            if (h.modifiers == g.modifiers && h.Overlaps(g))
                return false;
        }
        CheckedRequests check(d_);
        for (KeyCode code : g.codes) {
            for (unsigned locks : lockCombinations())
                XGrabKey(d_, code, g.modifiers | locks, root_, False, GrabModeAsync, GrabModeAsync);
        }
        if (check.Errors() > 0) {
            ungrab(g);
            return false;
        }
        grabs_[id] = g;
        return true;
    }

    void Release(int id) override
    {
        const auto it = grabs_.find(id);
        if (it == grabs_.end())
            return;
        {
            CheckedRequests check(d_);
            ungrab(it->second);
        }
        for (KeyCode code : it->second.codes)
            held_.erase(code);
        grabs_.erase(it);
    }

    int EventFd() const override { return ConnectionNumber(d_); }

    int ProcessEvents() override
    {
        int keyEvents = 0;
        while (XPending(d_) > 0) {
            XEvent ev;
            XNextEvent(d_, &ev);
            if (ev.type == KeyPress || ev.type == KeyRelease)
                keyEvents++;
            if (ev.type == KeyRelease) {
                if (isRepeatPair(ev.xkey)) {
                    keyEvents++;
                    continue;
                }
                held_.erase(static_cast<KeyCode>(ev.xkey.keycode));
                continue;
            }
            if (ev.type != KeyPress)
                continue;
            const KeyCode code = static_cast<KeyCode>(ev.xkey.keycode);
            // A key already down is a repeat: held keys fire once.
            if (!held_.insert(code).second)
                continue;
            const unsigned mods = ev.xkey.state & (ShiftMask | ControlMask | Mod1Mask);
            int pressed = -1;
            for (const auto& [id, g] : grabs_) {
                if (g.modifiers == mods && g.Has(code)) {
                    pressed = id;
                    break;
                }
            }
            // The handler may grab and release keys: the map is not walked
            // while it runs.
            if (pressed >= 0)
                Pressed(pressed);
        }
        return keyEvents;
    }

  private:
    struct Grabbed
    {
        std::vector<KeyCode> codes;
        unsigned modifiers;

        bool Has(KeyCode code) const
        {
            return std::find(codes.begin(), codes.end(), code) != codes.end();
        }
        bool Overlaps(const Grabbed& other) const
        {
            return std::any_of(other.codes.begin(), other.codes.end(),
                               [this](KeyCode c) { return Has(c); });
        }
    };

    // Every key of the keymap that carries the key's symbol on either level
    // of the first group: a symbol may sit on more than one key (the
    // keypad's decimal point is the second symbol of its key, and the
    // first of a rarer one). Other groups' layouts would move letters onto
    // other keys, so they are not searched.
    std::vector<KeyCode> keyCodesOf(int vk) const
    {
        std::vector<KeyCode> codes;
        const KeySym wanted[] = {VirtualKeyToKeySym(vk), SecondKeySym(vk)};
        if (wanted[0] == 0)
            return codes;
        int minCode = 0, maxCode = 0, perCode = 0;
        XDisplayKeycodes(d_, &minCode, &maxCode);
        KeySym* map =
            XGetKeyboardMapping(d_, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
        if (!map)
            return codes;
        for (int code = minCode; code <= maxCode; code++) {
            const KeySym* syms =
                map + static_cast<size_t>(code - minCode) * static_cast<size_t>(perCode);
            const bool carries =
                std::any_of(syms, syms + std::min(perCode, 2), [&wanted](KeySym sym) {
                    return sym != NoSymbol && (sym == wanted[0] || sym == wanted[1]);
                });
            if (carries)
                codes.push_back(static_cast<KeyCode>(code));
        }
        XFree(map);
        return codes;
    }

    static unsigned x11Modifiers(unsigned modifiers)
    {
        unsigned m = 0;
        if (modifiers & ALT)
            m |= Mod1Mask;
        if (modifiers & CTRL)
            m |= ControlMask;
        if (modifiers & SHIFT)
            m |= ShiftMask;
        return m;
    }

    // The modifier bit that Num Lock sets in this server's mapping; 0 when
    // the keyboard has no Num Lock.
    unsigned numLockMask() const
    {
        const KeyCode numLock = XKeysymToKeycode(d_, XK_Num_Lock);
        unsigned mask = 0;
        XModifierKeymap* map = XGetModifierMapping(d_);
        if (!map)
            return 0;
        for (int m = 0; m < 8 && numLock; m++) {
            for (int k = 0; k < map->max_keypermod; k++) {
                if (map->modifiermap[m * map->max_keypermod + k] == numLock)
                    mask = 1u << m;
            }
        }
        XFreeModifiermap(map);
        return mask;
    }

    std::vector<unsigned> lockCombinations() const
    {
        const unsigned numLock = numLockMask();
        std::vector<unsigned> combos = {0, LockMask};
        if (numLock && numLock != LockMask) {
            combos.push_back(numLock);
            combos.push_back(numLock | LockMask);
        }
        return combos;
    }

    void ungrab(const Grabbed& g)
    {
        for (KeyCode code : g.codes) {
            for (unsigned locks : lockCombinations())
                XUngrabKey(d_, code, g.modifiers | locks, root_);
        }
    }

    // Without detectable auto-repeat a held key comes as a release and a
    // press with the same time: both are dropped.
    bool isRepeatPair(const XKeyEvent& release)
    {
        if (XEventsQueued(d_, QueuedAfterReading) == 0)
            return false;
        XEvent next;
        XPeekEvent(d_, &next);
        if (next.type != KeyPress || next.xkey.keycode != release.keycode ||
            next.xkey.time != release.time)
            return false;
        XNextEvent(d_, &next);
        return true;
    }

    Display* d_;
    Window root_;
    std::map<int, Grabbed> grabs_;
    std::set<KeyCode> held_;
};

} // namespace

std::unique_ptr<KeyGrab> KeyGrab::OpenDisplay()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return nullptr;
    return std::make_unique<X11KeyGrab>(d);
}
