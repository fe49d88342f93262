#pragma once

#include <initializer_list>
#include <string>

struct _XDisplay;

// A client of a test's X server that presses keys through XTEST and holds
// key grabs of its own, kept apart from the program's headers (Xlib's
// names clash with them). Keys by their X names ("Control_L", "a", "F9").
class XTestClient
{
  public:
    // X modifier masks.
    static constexpr unsigned kShift = 1, kControl = 4, kAlt = 8;

    explicit XTestClient(const std::string& display);
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool Connected() const { return d_ != nullptr; }
    // Presses the keys in order and releases them in reverse.
    void Tap(std::initializer_list<const char*> keys);
    void Grab(const char* key, unsigned mods);
    void Ungrab(const char* key, unsigned mods);
    // Whether this client could grab the key now (no one else holds it).
    bool CanGrab(const char* key, unsigned mods);

  private:
    _XDisplay* d_;
};
