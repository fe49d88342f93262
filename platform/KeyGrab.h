#pragma once

// System-wide key grabs for the global hot keys. The program registers
// each key with its modifiers under an id of its own; a grab the system
// refuses (no display, a key another program holds) returns false.
class KeyGrab
{
public:
    enum Modifier : unsigned
    {
        ALT = 1,
        CTRL = 2,
        SHIFT = 4,
    };

    virtual ~KeyGrab() = default;
    // vk: the Windows virtual-key code of the key table.
    virtual bool Grab(int id, int vk, unsigned modifiers) = 0;
    virtual void Release(int id) = 0;

    // The grabber in use: the one installed, else one that refuses every
    // grab (there is no display to grab keys on).
    static KeyGrab& Get();
    // Tests and the platform layer; nullptr restores the default.
    static void Install(KeyGrab* grab);
};
