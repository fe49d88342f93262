/*
 * Drives an X server over its own Xlib connection: key names become keysyms, then that server's
 * keycodes, which feed faked XTEST events or grabs on the root window. Apart from Connected() and
 * the destructor, the methods need an open display.
 */
#include "tests/app/XTestClient.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <vector>

namespace {

int errors = 0;

int countError(Display*, XErrorEvent*)
{
    errors++;
    return 0;
}

} // namespace

XTestClient::XTestClient(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}

XTestClient::~XTestClient()
{
    if (d_)
        XCloseDisplay(d_);
}

void XTestClient::Tap(std::initializer_list<const char*> keys)
{
    std::vector<KeyCode> codes;
    for (const char* k : keys)
        codes.push_back(XKeysymToKeycode(d_, XStringToKeysym(k)));
    for (KeyCode c : codes)
        XTestFakeKeyEvent(d_, c, True, 0);
    // For Control_L and a: Control_L down, a down, a up, Control_L up, so the modifier is held
    // throughout the other key's press.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(d_, *it, False, 0);
    XSync(d_, False);
}

void XTestClient::Grab(const char* key, unsigned mods)
{
    XGrabKey(d_, XKeysymToKeycode(d_, XStringToKeysym(key)), mods, DefaultRootWindow(d_), False,
             GrabModeAsync, GrabModeAsync);
    XSync(d_, False);
}

void XTestClient::Ungrab(const char* key, unsigned mods)
{
    XUngrabKey(d_, XKeysymToKeycode(d_, XStringToKeysym(key)), mods, DefaultRootWindow(d_));
    XSync(d_, False);
}

bool XTestClient::CanGrab(const char* key, unsigned mods)
{
    // A refused grab arrives as an asynchronous X error, which Xlib's default handler would answer
    // by exiting. The XSync inside Grab makes it arrive while countError is installed. Ungrab also
    // drops a grab this client already held on the same combination.
    errors = 0;
    XErrorHandler old = XSetErrorHandler(countError);
    Grab(key, mods);
    Ungrab(key, mods);
    XSetErrorHandler(old);
    return errors == 0;
}
