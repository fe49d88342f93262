#include "platform/PortaudioLock.h"

#include <atomic>
#include <portaudio.h>

namespace {

std::atomic<pa_lock_hook_h*> lock_hook{nullptr};
std::atomic<pa_lock_hook_h*> unlock_hook{nullptr};

template <typename F> int locked(F call)
{
    /* Both hooks are read once, so a pair set meanwhile cannot leave a
     * lock without its unlock. */
    pa_lock_hook_h* lock = lock_hook.load();
    pa_lock_hook_h* unlock = unlock_hook.load();

    if (lock)
        lock();
    const int err = call();
    if (unlock)
        unlock();
    return err;
}

} // namespace

void pa_lock_hooks_set(pa_lock_hook_h* lock, pa_lock_hook_h* unlock)
{
    lock_hook = lock;
    unlock_hook = unlock;
}

int pa_lock_initialize(void)
{
    return locked([] { return (int)Pa_Initialize(); });
}

int pa_lock_terminate(void)
{
    return locked([] { return (int)Pa_Terminate(); });
}
