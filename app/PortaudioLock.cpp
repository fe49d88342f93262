#include "app/PortaudioLock.h"

#include "platform/PortaudioLock.h"

#include <mutex>

namespace {

// Lives as long as the process: the library may still call an unlock hook
// on the engine thread while the window goes away.
std::recursive_mutex& lockObject()
{
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

bool initialized = false;

void lockHook(void)
{
    lockObject().lock();
}

void unlockHook(void)
{
    lockObject().unlock();
}

} // namespace

namespace PortaudioLock {

void Init()
{
    (void)lockObject();
    pa_lock_hooks_set(lockHook, unlockHook);
    initialized = true;
}

void Lock()
{
    lockHook();
}

void Unlock()
{
    unlockHook();
}

void Destroy()
{
    if (!initialized)
        return;
    pa_lock_hooks_set(nullptr, nullptr);
    initialized = false;
}

bool Initialized()
{
    return initialized;
}

} // namespace PortaudioLock
