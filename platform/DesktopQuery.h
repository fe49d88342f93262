#pragma once

#include <cstdint>

// Questions scripts ask about the desktop: top-level windows and the state
// of keys. Without a display every answer is 0.

// The first top-level window whose caption equals `caption` exactly and
// whose program's executable is `exe` (full path, ASCII case ignored); a
// null criterion is not checked. 0 when none matches.
uint64_t DesktopQuery_FindWindowByCaptionAndExe(const char* caption, const char* exe);
// The first top-level window of that class and caption (null: any).
uint64_t DesktopQuery_FindWindow(const char* className, const char* caption);
// -32768 while the key with that virtual-key code is down, else 0.
int DesktopQuery_AsyncKeyState(int virtualKey);
