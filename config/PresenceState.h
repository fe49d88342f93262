#pragma once

// The presence a watched contact is in: what the engine reads from its
// NOTIFY and hands over in the presence callback, and what the button lamps
// show. Both sides share this one list, so a value means the same to both.
enum presence_state
{
    PRESENCE_UNKNOWN = 0,
    PRESENCE_ONLINE = 1,
    PRESENCE_OFFLINE = 2,
    PRESENCE_BUSY = 3,
};
