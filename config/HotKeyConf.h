#pragma once

#include "platform/AnsiString.h"

#include <cstdint>

// One configured hot key: a key from the key-name table (config/KeybKeys.h),
// its modifiers, whether it is grabbed system-wide, and what it does.
struct HotKeyConf
{
    enum Modifier
    {
        MOD_SHIFT = 1,
        MOD_CTRL = 2,
        MOD_ALT = 4,
    };

    struct Action
    {
        // Stored as one byte; values outside the list do nothing.
        enum Type : uint8_t
        {
            TYPE_NONE = 0,
            TYPE_SHOWHIDE = 1, // show or hide the application
            TYPE_BUTTON = 2,   // click programmable button `id`
            TYPE_ANSWER = 3,
            TYPE_HANGUP = 4,
            TYPE_REDIAL = 5,
            TYPE_CALL_CLIPBOARD = 6,   // call the number on the clipboard
            TYPE_SHOWHIDE_SIDECAR = 7, // show or hide the speed-dial panel
        };

        Type type = TYPE_NONE;
        int id = 0; // programmable button id for TYPE_BUTTON

        bool operator==(const Action&) const = default;
    };

    AnsiString keyCode; // key name as in the key-name table
    int vk = -1;        // derived from keyCode; -1 when the name is unknown; never stored
    int modifiers = MOD_SHIFT | MOD_CTRL | MOD_ALT;
    bool global = false; // system-wide instead of only while the application is active
    Action action;

    bool operator==(const HotKeyConf&) const = default;
};
