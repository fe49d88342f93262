#include "platform/DesktopQuery.h"

// The build without a window system to ask: nothing is found, no key is down.

uint64_t DesktopQuery_FindWindowByCaptionAndExe(const char*, const char*)
{
    return 0;
}

uint64_t DesktopQuery_FindWindow(const char*, const char*)
{
    return 0;
}

int DesktopQuery_AsyncKeyState(int)
{
    return 0;
}
