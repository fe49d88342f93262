#include "app/ExitWatchdog.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "config/Log.h"

namespace ExitWatchdog {

namespace {

struct State
{
    std::mutex mutex;
    std::condition_variable wake;
    unsigned generation = 0;
    bool armed = false;
};

// Never destroyed: a waiting thread may still read it while the process
// runs its exit handlers.
State& state()
{
    static State* s = new State;
    return *s;
}

} // namespace

void Arm(unsigned ms, int status)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.armed)
        return;
    s.armed = true;
    const unsigned generation = ++s.generation;
    std::thread([&s, generation, ms, status] {
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            if (s.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.generation != generation; }))
                return;
        }
        LOG("A script run still holds the program after it was finalised: ending the process\n");
        fflush(nullptr);
        _exit(status);
    }).detach();
}

void Disarm()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.armed)
        return;
    s.armed = false;
    s.generation++;
    s.wake.notify_all();
}

bool Armed()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.armed;
}

} // namespace ExitWatchdog
