#pragma once

#include "config/Log.h"
#include "scripting/ScriptExec.h"
#include "scripting/ScriptHost.h"

#include <lua.hpp>

// The functions that act on the telephone and the main window do so only
// through the host of their run. A run without a host cannot do what the
// script asked: the function logs that and returns without results, as for
// a bad argument.
namespace ScriptFunctions {

// The host of the run of L, or null (after logging "Lua error: <function>
// is not available") when the run has none.
inline ScriptHost* RunHost(lua_State* L, const char* function)
{
    ScriptExec* run = ScriptExec::FromLuaState(L);
    if (run && run->Host())
        return run->Host();
    LOG("Lua error: %s is not available\n", function);
    return nullptr;
}

} // namespace ScriptFunctions
