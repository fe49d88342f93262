/*
 * Holds the installed grabber, which it does not own, and one press handler in plain globals
 * without locking. A press that arrives with no handler set is dropped.
 */
#include "platform/KeyGrab.h"

#include <utility>

namespace {

class NoKeyGrab : public KeyGrab
{
  public:
    bool Grab(int, int, unsigned) override { return false; }
    void Release(int) override {}
};

KeyGrab* installed = nullptr;
KeyGrab::PressHandler pressHandler;

} // namespace

KeyGrab& KeyGrab::Get()
{
    static NoKeyGrab none;
    return installed ? *installed : none;
}

void KeyGrab::Install(KeyGrab* grab)
{
    installed = grab;
}

void KeyGrab::SetPressHandler(PressHandler handler)
{
    pressHandler = std::move(handler);
}

void KeyGrab::Pressed(int id)
{
    if (pressHandler)
        pressHandler(id);
}
