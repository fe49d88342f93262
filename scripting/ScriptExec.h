#pragma once

#include "config/ScriptSource.h"
#include "platform/AnsiString.h"
#include "scripting/ScriptHost.h"

#include <atomic>
#include <map>

struct lua_State;
struct lua_Debug;

// One synchronous run of a Lua script on the GUI thread: a fresh state with
// the standard libraries, the script functions and the vorn_winapi module.
// A run that waits (Sleep, dialogs) keeps the event loop going, so further
// runs may start and end inside it; the registry of live runs lets the
// shutdown break them all and wait for them.
class ScriptExec
{
  public:
    // `breakRequest`, `handled` and the host belong to the caller and
    // outlive the run; a null host is a run without a window.
    ScriptExec(ScriptSource srcType, int srcId, bool* breakRequest, bool* handled,
               ScriptHost* host);
    ScriptExec(const ScriptExec&) = delete;
    ScriptExec& operator=(const ScriptExec&) = delete;

    // Runs the text to its end; a failure is shown in a "Lua" box, not returned.
    void Run(const char* script);

    // The run whose state (or a coroutine of it) this is; null for none.
    static ScriptExec* FromLuaState(lua_State* L);

    void Break() { *breakRequest_ = true; }
    static void BreakAll();
    // Stops every run that is on the stack now, also one that never polls
    // its break (a loop without CheckBreak): a hook counting the script's
    // instructions raises an error in it. Runs started afterwards are not
    // affected. Async-signal-safe: the signal that ends the program calls it.
    static void StopAllFromSignal();
    // Waits up to ms / 10 rounds of 10 ms, processing no events, until no
    // registered run is running: 0 when none was left, else the rounds waited.
    static int WaitForAll(unsigned ms);
    // Live runs, for tests and the shutdown's log.
    static size_t LiveRuns() { return liveRuns().size(); }

    ScriptHost* Host() const { return host_; }
    bool BreakRequested() const { return *breakRequest_; }
    void SetHandled(bool state) { *handled_ = state; }
    ScriptSource SrcType() const { return srcType_; }
    int SrcId() const { return srcId_; }
    bool IsRunning() const { return running_; }

  private:
    static std::map<lua_State*, ScriptExec*>& liveRuns();
    static void stopHook(lua_State* L, lua_Debug* ar);

    // Counts the calls of StopAllFromSignal; a run stops when it differs
    // from the count it saw when it began.
    static inline std::atomic<unsigned> stopGeneration{0};
    static_assert(std::atomic<unsigned>::is_always_lock_free, "a signal handler stores it");

    ScriptHost* host_;
    bool* breakRequest_;
    bool* handled_;
    bool running_ = false;
    unsigned startGeneration_ = 0;
    bool stopped_ = false; // the hook ended the run
    ScriptSource srcType_;
    int srcId_;
};
