#include "platform/KeyGrab.h"

// Builds without a display system grab no keys: every global hot key
// fails to register and is reported as such.
std::unique_ptr<KeyGrab> KeyGrab::OpenDisplay()
{
    return nullptr;
}
