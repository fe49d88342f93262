// Script functions for the programmable buttons and the monitored contacts
// behind them. Button ids are global: id / 15 is the panel, id % 15 the
// position on it; the main window hands each call to the panels.
#include "buttons/ButtonConf.h"
#include "config/Log.h"
#include "scripting/ScriptFunctionList.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptRunHost.h"

using namespace ScriptFunctions;

namespace {

int ButtonId(lua_State* L)
{
    return static_cast<int>(IntArg(L, 1));
}

// The configuration of the button named by argument 1, or null after the
// log line scripts know.
const ButtonConf* ButtonConfArg(lua_State* L, const char* function)
{
    ScriptHost* host = RunHost(L, function);
    if (!host)
        return nullptr;
    const int id = ButtonId(L);
    const ButtonConf* conf = host->GetButtonConf(id);
    if (!conf)
        LOG("Lua error: no button configuration for id = %d\n", id);
    return conf;
}

// Caption, second caption and image: an id and a text, absent = empty.
int SetButtonText(lua_State* L, void (ScriptHost::*set)(int id, const AnsiString& text),
                  const char* function)
{
    AnsiString text;
    TextArg(L, 2, text);
    if (ScriptHost* host = RunHost(L, function))
        (host->*set)(ButtonId(L), text);
    return 0;
}

} // namespace

namespace ScriptFn {

int SetButtonCaption(lua_State* L)
{
    return SetButtonText(L, &ScriptHost::SetButtonCaption, "SetButtonCaption");
}

int SetButtonCaption2(lua_State* L)
{
    return SetButtonText(L, &ScriptHost::SetButtonCaption2, "SetButtonCaption2");
}

int SetButtonDown(lua_State* L)
{
    const bool down = IntArg(L, 2) != 0;
    if (ScriptHost* host = RunHost(L, "SetButtonDown"))
        host->SetButtonDown(ButtonId(L), down);
    return 0;
}

int GetButtonDown(lua_State* L)
{
    ScriptHost* host = RunHost(L, "GetButtonDown");
    if (!host)
        return 0;
    lua_pushinteger(L, host->GetButtonDown(ButtonId(L)) ? 1 : 0);
    return 1;
}

int SetButtonImage(lua_State* L)
{
    return SetButtonText(L, &ScriptHost::SetButtonImage, "SetButtonImage");
}

int GetButtonType(lua_State* L)
{
    const ButtonConf* conf = ButtonConfArg(L, "GetButtonType");
    if (!conf)
        return 0;
    lua_pushinteger(L, static_cast<int>(conf->type));
    return 1;
}

int GetButtonNumber(lua_State* L)
{
    const ButtonConf* conf = ButtonConfArg(L, "GetButtonNumber");
    if (!conf)
        return 0;
    lua_pushstring(L, conf->number.c_str());
    return 1;
}

int ProgrammableButtonClick(lua_State* L)
{
    if (ScriptHost* host = RunHost(L, "ProgrammableButtonClick"))
        host->ProgrammableButtonClick(ButtonId(L));
    return 0;
}

int GetBlfState(lua_State* L)
{
    ScriptHost* host = RunHost(L, "GetBlfState");
    if (!host)
        return 0;
    // The main window leaves the text alone for an index outside its list.
    AnsiString uri;
    const int state = host->GetBlfState(static_cast<int>(IntArg(L, 1)), uri);
    lua_pushstring(L, uri.c_str());
    lua_pushinteger(L, state);
    return 2;
}

} // namespace ScriptFn
