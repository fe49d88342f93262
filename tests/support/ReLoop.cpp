/*
 * Runs libre's loop for a bounded time with two timers, one for the deadline and one that keeps
 * checking the caller's condition. Whichever finishes first cancels the other and calls re_cancel,
 * which makes re_main return to run_loop.
 */
#include "tests/support/ReLoop.h"

extern "C" {
#include <re.h>
}

namespace {

// How often the predicate is looked at while the loop runs.
constexpr unsigned kPollMs = 2;

struct LoopRun
{
    const std::function<bool()>* done = nullptr;
    bool reached = false;
    struct tmr deadline;
    struct tmr poll;
};

void on_deadline(void* arg)
{
    auto* run = static_cast<LoopRun*>(arg);
    tmr_cancel(&run->poll);
    re_cancel();
}

void on_poll(void* arg)
{
    auto* run = static_cast<LoopRun*>(arg);
    if (run->done && (*run->done)()) {
        run->reached = true;
        tmr_cancel(&run->deadline);
        re_cancel();
        return;
    }
    tmr_start(&run->poll, kPollMs, on_poll, run);
}

} // namespace

ReLibrary::ReLibrary() : error_(libre_init()) {}

ReLibrary::~ReLibrary()
{
    if (!error_)
        libre_close();
}

namespace {

int run_loop(const std::function<bool()>* done, unsigned ms, bool* reached)
{
    LoopRun run;
    run.done = done;
    tmr_init(&run.deadline);
    tmr_init(&run.poll);
    tmr_start(&run.deadline, ms, on_deadline, &run);
    if (run.done)
        tmr_start(&run.poll, 0, on_poll, &run);
    int err = re_main(nullptr);
    // The timers live in this stack frame, so they must be off libre's list before it goes, also
    // when re_main ended early with an error.
    tmr_cancel(&run.deadline);
    tmr_cancel(&run.poll);
    *reached = run.reached;
    return err;
}

} // namespace

bool ReLoopRunUntil(const std::function<bool()>& done, unsigned ms)
{
    if (done())
        return true;
    bool reached = false;
    run_loop(&done, ms, &reached);
    // Checks once more, for a condition that came true between the last poll and the deadline.
    return reached || done();
}

int ReLoopRun(unsigned ms)
{
    bool reached = false;
    return run_loop(nullptr, ms, &reached);
}
