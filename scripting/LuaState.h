#pragma once

#include <lua.hpp>

// Owns one Lua state: closed on every way out of the scope that holds it.
class Lua_State
{
  public:
    Lua_State() : L(luaL_newstate()) {}
    ~Lua_State()
    {
        if (L)
            lua_close(L);
    }
    Lua_State(const Lua_State&) = delete;
    Lua_State& operator=(const Lua_State&) = delete;

    operator lua_State*() const { return L; }

  private:
    lua_State* L;
};
