#pragma once

#include <lua.hpp>

#include "config/Log.h"
#include "scripting/ScriptCallbacks.h"
#include "scripting/ScriptExec.h"

// The functions that act on the telephone and the main window do so only
// through the callbacks of their run. A run whose host left a slot empty
// cannot do what the script asked: the function logs that and returns
// without results, as for a bad argument.
namespace ScriptFunctions
{

// The callback in `slot` of the run of L, or null (after logging
// "Lua error: <function> is not available") when the slot is empty.
template <class F>
const F* RunCallback(lua_State* L, F ScriptCallbacks::*slot, const char* function)
{
    ScriptExec* run = ScriptExec::FromLuaState(L);
    if (run && (run->Callbacks().*slot))
        return &(run->Callbacks().*slot);
    LOG("Lua error: %s is not available\n", function);
    return nullptr;
}

}  // namespace ScriptFunctions
