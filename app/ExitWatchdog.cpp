#include "app/ExitWatchdog.h"

#include "config/Log.h"
#include "scripting/ScriptExec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace ExitWatchdog {

namespace {

// How long the last words may take: the log's lock or a stream may be
// held by the very thread that keeps the program.
constexpr auto kFlushWait = std::chrono::seconds(2);

struct State
{
    std::mutex mutex;
    std::condition_variable wake;
    unsigned generation = 0;
    bool armed = false;
    bool signalTakenUp = false;
    bool loopStarted = false;
    std::chrono::steady_clock::time_point loopSince;
};

// Never destroyed: a waiting thread may still read it while the process
// runs its exit handlers.
State& state()
{
    static State* s = new State;
    return *s;
}

// Posted by the signal handler: sem_post is async-signal-safe.
sem_t signalled;
std::atomic<bool> watching{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads it");

// Logs why, flushes the C streams and ends the process. The flushing runs
// on a thread of its own, so that a lock held for good cannot keep the
// process either.
[[noreturn]] void endProcess(const char* why, int status)
{
    struct Flush
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    static Flush* flush = new Flush; // outlives a flusher that never returns
    std::thread([why] {
        LOG("%s", why);
        fflush(nullptr);
        std::lock_guard<std::mutex> lock(flush->mutex);
        flush->finished = true;
        flush->done.notify_all();
    }).detach();
    {
        std::unique_lock<std::mutex> lock(flush->mutex);
        flush->done.wait_for(lock, kFlushWait, [] { return flush->finished; });
    }
    _exit(status);
}

void watchSignal()
{
    while (sem_wait(&signalled) != 0 && errno == EINTR) {
    }
    const auto signalAt = std::chrono::steady_clock::now();
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    // A signal during start-up is taken up once the event loop runs.
    bool takenUp = s.wake.wait_until(lock, signalAt + std::chrono::milliseconds(kSignalStartUpMs),
                                     [&] { return s.loopStarted || s.signalTakenUp; });
    if (takenUp) {
        const auto from = std::max(signalAt, s.loopSince);
        takenUp = s.wake.wait_until(lock, from + std::chrono::milliseconds(kSignalTakeUpMs),
                                    [&] { return s.signalTakenUp; });
    }
    if (!takenUp) {
        lock.unlock();
        endProcess("The program did not take up the end signal in time: ending the process\n", 0);
    }
    // Taken up: the finalisation ends the process itself, unless something
    // in it never returns.
    s.wake.wait_for(lock, std::chrono::milliseconds(kSignalFinishMs), [] { return false; });
    lock.unlock();
    endProcess("The program did not end in time after the end signal: ending the process\n", 0);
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
            if (s.wake.wait_for(lock, std::chrono::milliseconds(ms),
                                [&] { return s.generation != generation; }))
                return;
        }
        endProcess(
            "A script run still holds the program after it was finalised: ending the process\n",
            status);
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

void WatchSignals()
{
    if (watching.load())
        return;
    if (sem_init(&signalled, 0, 0) != 0)
        return;
    std::thread(watchSignal).detach();
    watching.store(true);
}

void OnSignal()
{
    // Stopped first: a script holding the GUI thread lets it take the
    // signal up in the ordinary way.
    ScriptExec::StopAllFromSignal();
    if (watching.load())
        sem_post(&signalled);
}

void EventLoopStarting()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loopStarted = true;
    s.loopSince = std::chrono::steady_clock::now();
    s.wake.notify_all();
}

void SignalTakenUp()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.signalTakenUp = true;
    s.wake.notify_all();
}

} // namespace ExitWatchdog
