#pragma once

#include <functional>
#include <memory>

// System-wide key grabs for the global hot keys. The program registers
// each key with its modifiers under an id of its own; a grab the system
// refuses (no display, a key another program holds) returns false. Used on
// the GUI thread only.
class KeyGrab
{
  public:
    enum Modifier : unsigned
    {
        ALT = 1,
        CTRL = 2,
        SHIFT = 4,
    };

    // Called with the id of a grabbed key each time it goes down; a key
    // held down is reported once.
    using PressHandler = std::function<void(int id)>;

    virtual ~KeyGrab() = default;
    // vk: the Windows virtual-key code of the key table.
    virtual bool Grab(int id, int vk, unsigned modifiers) = 0;
    virtual void Release(int id) = 0;
    // The descriptor that becomes readable when key events wait; -1 when
    // the grabber has none to watch.
    virtual int EventFd() const { return -1; }
    // Reads every waiting event and reports the presses; the number of key
    // events read, repeats included.
    virtual int ProcessEvents() { return 0; }

    // The grabber in use: the one installed, else one that refuses every
    // grab (there is no display to grab keys on).
    static KeyGrab& Get();
    // Tests and the platform layer; nullptr restores the default.
    static void Install(KeyGrab* grab);
    // The system's grabber on the display the environment names; nullptr
    // when this build or this session has none.
    static std::unique_ptr<KeyGrab> OpenDisplay();

    static void SetPressHandler(PressHandler handler);
    // Grabbers report presses here.
    static void Pressed(int id);
};
