#pragma once

#include "platform/AnsiString.h"

#include <exception>
#include <lua.hpp>

// The global script functions and the vorn_winapi module, and the argument
// rules they share: a missing or wrong argument never raises a Lua error,
// the function logs a "Lua error: ..." line and returns.
namespace ScriptFunctions {
// Registers every global function in the state, in the fixed order.
void RegisterGlobals(lua_State* L);
// Opening function of the vorn_winapi module.
int OpenWinapi(lua_State* L);

// n-th argument as text: a string as is, a number converted in place;
// false for anything else or a missing argument. Cut at an embedded NUL.
bool TextArg(lua_State* L, int n, AnsiString& out);
// The last argument (the top of the stack) as text.
bool TextLast(lua_State* L, AnsiString& out);
// n-th argument as an integer: 0 for booleans, non-numbers and missing ones.
lua_Integer IntArg(lua_State* L, int n);
lua_Integer IntLast(lua_State* L);
} // namespace ScriptFunctions

// Wraps a script function so no C++ exception of ours crosses into Lua:
// the exception ends the run as a Lua error raised after the catch block,
// with every destructor of the function already run.
template <int (*F)(lua_State*)> int ScriptGuarded(lua_State* L)
{
    AnsiString failure;
    try {
        return F(L);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    return luaL_error(L, "%s", failure.c_str());
}
