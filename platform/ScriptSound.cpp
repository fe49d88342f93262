#include "platform/ScriptSound.h"

#include <chrono>
#include <thread>

void ScriptSound_Beep(unsigned /*freq*/, unsigned ms)
{
    // No tone output yet: the caller still waits for the tone's length,
    // as scripts time their steps by it.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
