#include "platform/KeyGrab.h"

namespace {

class NoKeyGrab : public KeyGrab
{
public:
    bool Grab(int, int, unsigned) override { return false; }
    void Release(int) override {}
};

KeyGrab* installed = nullptr;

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
