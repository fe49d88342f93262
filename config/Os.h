#pragma once

namespace Os {

// Whether the system offers what the program asks of a current desktop
// (hot keys without auto-repeat and the like). Always true here.
bool IsWin7OrLater();

} // namespace Os
