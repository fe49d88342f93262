#include "scripting/ScriptExec.h"

#include "config/Log.h"
#include "platform/Dialogs.h"
#include "scripting/LuaState.h"
#include "scripting/ScriptFunctions.h"

#include <chrono>
#include <thread>

namespace {

// Instructions between two looks at the stop count: rare enough to cost
// nothing, often enough to stop a loop at once.
constexpr int kStopCheckInstructions = 1000;

// Leaves the registry and `running` as they were before the run on every
// way out: a normal end, an error box, and an exception from the box or a
// callback that passes through Run.
class RunGuard
{
  public:
    RunGuard(std::map<lua_State*, ScriptExec*>& runs, lua_State* L, bool& running)
        : runs_(runs), L_(L), running_(running)
    {
    }
    ~RunGuard()
    {
        running_ = false;
        runs_.erase(L_);
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

  private:
    std::map<lua_State*, ScriptExec*>& runs_;
    lua_State* L_;
    bool& running_;
};

} // namespace

std::map<lua_State*, ScriptExec*>& ScriptExec::liveRuns()
{
    static std::map<lua_State*, ScriptExec*> runs;
    return runs;
}

ScriptExec::ScriptExec(ScriptSource srcType, int srcId, bool* breakRequest, bool* handled,
                       ScriptHost* host)
    : host_(host), breakRequest_(breakRequest), handled_(handled), srcType_(srcType), srcId_(srcId)
{
}

void ScriptExec::Run(const char* script)
{
    *breakRequest_ = false;
    running_ = true;
    startGeneration_ = stopGeneration.load();
    stopped_ = false;
    // Declared before the guard: the state closes after the run left the registry.
    Lua_State L;
    luaL_openlibs(L);
    liveRuns()[L] = this;
    RunGuard guard(liveRuns(), L, running_);
    // Coroutines the script creates take the hook over from this state.
    lua_sethook(L, stopHook, LUA_MASKCOUNT, kStopCheckInstructions);

    ScriptFunctions::RegisterGlobals(L);
    luaL_requiref(L, "vorn_winapi", ScriptFunctions::OpenWinapi, 0);
    lua_pop(L, 1);

    int status = luaL_loadstring(L, script ? script : "");
    if (status == LUA_OK)
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != LUA_OK && stopped_) {
        // The program is ending: nobody is there to read a box.
        LOG("Lua script stopped: the program is ending\n");
    } else if (status != LUA_OK) {
        // A table or other value without a text form shows nothing after the line break.
        const char* msg = lua_tostring(L, -1);
        Dialogs::Get().MessageBox(nullptr, AnsiString("Execution error:\n") + (msg ? msg : ""),
                                  "Lua", Dialogs::Buttons::Ok, Dialogs::Icon::Information);
    }
}

ScriptExec* ScriptExec::FromLuaState(lua_State* L)
{
    // A coroutine of the script has a state of its own; its run is the one
    // registered for the main thread it belongs to.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    auto it = liveRuns().find(main ? main : L);
    return it == liveRuns().end() ? nullptr : it->second;
}

void ScriptExec::StopAllFromSignal()
{
    stopGeneration.fetch_add(1);
}

void ScriptExec::stopHook(lua_State* L, lua_Debug*)
{
    ScriptExec* run = FromLuaState(L);
    if (!run || stopGeneration.load(std::memory_order_relaxed) == run->startGeneration_)
        return;
    run->stopped_ = true;
    // From now on at every instruction: a pcall in the script that catches
    // the error cannot keep its loop going, the next instruction outside
    // the pcall raises it again.
    lua_sethook(L, stopHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "the program is ending");
}

void ScriptExec::BreakAll()
{
    for (auto& entry : liveRuns())
        entry.second->Break();
}

int ScriptExec::WaitForAll(unsigned ms)
{
    const unsigned rounds = ms / 10;
    for (unsigned i = 0; i < rounds; i++) {
        bool anyRunning = false;
        for (auto& entry : liveRuns())
            anyRunning = anyRunning || entry.second->running_;
        if (!anyRunning)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return static_cast<int>(rounds);
}
