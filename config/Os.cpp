#include "config/Os.h"

namespace Os {

bool IsWin7OrLater()
{
    return true;
}

} // namespace Os
