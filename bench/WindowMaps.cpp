/*
 * Times a program's window from outside, over an X connection of its own. The constructor asks the
 * root window for its children's events, Drain empties the queue, and WaitForMap reads events
 * until one passes ofProcess or the time is up. Drain and WaitForMap use the connection unchecked,
 * so Open() has to be true first.
 */
#include "bench/WindowMaps.h"

#include "bench/SipWire.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <poll.h>

namespace {

Display* display(void* d)
{
    return static_cast<Display*>(d);
}

} // namespace

WindowMaps::WindowMaps(const std::string& name)
{
    Display* dpy = XOpenDisplay(name.c_str());
    if (!dpy)
        return;
    dpy_ = dpy;
    // A window gone before its property is read is no reason to end.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    pidAtom_ = XInternAtom(dpy, "_NET_WM_PID", False);
    // The round trip puts the event selection in force before a program started next can map its
    // window.
    XSync(dpy, False);
}

WindowMaps::~WindowMaps()
{
    if (dpy_)
        XCloseDisplay(display(dpy_));
}

void WindowMaps::Drain()
{
    XSync(display(dpy_), True);
}

int64_t WindowMaps::WaitForMap(pid_t pid, int timeoutMs, std::string* name)
{
    Display* dpy = display(dpy_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Queued events go first: ofProcess's round trip may already have read some off the
        // socket, and poll would not wake for those.
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            // Taken before ofProcess, whose round trip would otherwise count in the time.
            const int64_t at = wallNs();
            if (e.type != MapNotify || e.xmap.override_redirect || !ofProcess(e.xmap.window, pid))
                continue;
            char* text = nullptr;
            if (name && XFetchName(dpy, e.xmap.window, &text) && text) {
                *name = text;
                XFree(text);
            }
            return at;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return 0;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

bool WindowMaps::ofProcess(unsigned long window, pid_t pid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A window already gone ends here, as the error handler lets the call return a failure.
    if (XGetWindowProperty(display(dpy_), window, pidAtom_, 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success)
        return false;
    const bool none = type == None || !data || count == 0;
    // Format 32 comes as longs.
    const bool same = !none && format == 32 &&
                      *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
    if (data)
        XFree(data);
    return none || same;
}
