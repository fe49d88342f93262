#include "platform/DesktopQuery.h"
#include "platform/ScriptSound.h"
#include "scripting/ScriptFunctionList.h"
#include "scripting/ScriptFunctions.h"

using namespace ScriptFunctions;

namespace ScriptFn {

int WinFindWindow(lua_State* L)
{
    AnsiString className, caption;
    const bool haveClass = TextArg(L, 1, className);
    const bool haveCaption = TextArg(L, 2, caption);
    const uint64_t w = DesktopQuery_FindWindow(haveClass ? className.c_str() : nullptr,
                                               haveCaption ? caption.c_str() : nullptr);
    lua_pushnumber(L, static_cast<lua_Number>(w));
    return 1;
}

int WinSendMessage(lua_State* L)
{
    // X11 has no synchronous messages between programs: nothing is sent.
    lua_pushnumber(L, 0);
    return 1;
}

int WinGetAsyncKeyState(lua_State* L)
{
    lua_pushnumber(L, DesktopQuery_AsyncKeyState(static_cast<int>(IntArg(L, 1))));
    return 1;
}

int WinPlaySound(lua_State* L)
{
    AnsiString sound;
    const bool haveSound = TextArg(L, 1, sound);
    // Argument 2, the module handle, names resources, which do not exist here.
    const unsigned flags = static_cast<unsigned>(IntArg(L, 3));
    lua_pushnumber(L, ScriptSound_PlaySound(haveSound ? sound.c_str() : nullptr, flags));
    return 1;
}

} // namespace ScriptFn
