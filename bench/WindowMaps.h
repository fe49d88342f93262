#pragma once

// The top-level windows mapped on an X display, as the server reports them
// (MapNotify on the root window, asked for with SubstructureNotifyMask):
// for the benchmarks that time the real program until its window is up on
// a real X server. Without a window manager every top-level window is a
// child of the root, and the server tells of its map as soon as it is done.
// Xlib stays in WindowMaps.cpp: its names (Font, Window...) clash with ours.

#include <cstdint>
#include <string>
#include <sys/types.h>

class WindowMaps
{
  public:
    explicit WindowMaps(const std::string& display);
    ~WindowMaps();
    WindowMaps(const WindowMaps&) = delete;
    WindowMaps& operator=(const WindowMaps&) = delete;

    bool Open() const { return dpy_ != nullptr; }

    // Forgets the events so far (of programs that ran before).
    void Drain();

    // The time (CLOCK_REALTIME ns) this program read the first MapNotify of
    // a managed (not override-redirect) window of process pid, as its
    // _NET_WM_PID names it (a window without one counts as well); 0 when
    // none came within timeoutMs. The name is the window's WM_NAME.
    int64_t WaitForMap(pid_t pid, int timeoutMs, std::string* name = nullptr);

  private:
    bool ofProcess(unsigned long window, pid_t pid);

    void* dpy_ = nullptr;
    unsigned long pidAtom_ = 0;
};
