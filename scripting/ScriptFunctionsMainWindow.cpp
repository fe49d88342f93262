// Script functions for the main window itself and the phone's state it
// keeps: tray, menu, closing, settings, plugins, and the last states the
// engine reported.
#include "config/Log.h"
#include "scripting/ScriptFunctionList.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptRunHost.h"

using namespace ScriptFunctions;

namespace {

int PushInteger(lua_State* L, lua_Integer value)
{
    lua_pushinteger(L, value);
    return 1;
}

} // namespace

namespace ScriptFn {

int GetRecorderState(lua_State* L)
{
    ScriptHost* host = RunHost(L, "GetRecorderState");
    if (!host)
        return 0;
    // Only the recorder of the last report is known.
    const ScriptRecorderState* recorder = host->GetRecorderState(static_cast<int>(IntArg(L, 1)));
    if (!recorder)
        return 0;
    return PushInteger(L, static_cast<int8_t>(recorder->state));
}

int GetStreamingState(lua_State* L)
{
    ScriptHost* host = RunHost(L, "GetStreamingState");
    return host ? PushInteger(L, host->GetStreamingState()) : 0;
}

int GetAudioErrorCount(lua_State* L)
{
    ScriptHost* host = RunHost(L, "GetAudioErrorCount");
    return host ? PushInteger(L, static_cast<lua_Integer>(host->GetAudioErrorCount())) : 0;
}

int GetRegistrationState(lua_State* L)
{
    ScriptHost* host = RunHost(L, "GetRegistrationState");
    return host ? PushInteger(L, host->GetRegistrationState()) : 0;
}

int GetUserName(lua_State* L)
{
    ScriptHost* host = RunHost(L, "GetUserName");
    if (!host)
        return 0;
    lua_pushstring(L, host->GetUserName().c_str());
    return 1;
}

int SetTrayIcon(lua_State* L)
{
    // The main window ignores an empty name.
    AnsiString file;
    TextArg(L, 1, file);
    if (ScriptHost* host = RunHost(L, "SetTrayIcon"))
        host->SetTrayIcon(file);
    return 0;
}

int ShowTrayNotifier(lua_State* L)
{
    AnsiString description, uri;
    if (!TextArg(L, 1, description) || !TextArg(L, 2, uri))
        return PushInteger(L, -1);
    const bool incoming = IntArg(L, 3) != 0;
    ScriptHost* host = RunHost(L, "ShowTrayNotifier");
    if (!host)
        return 0;
    host->ShowTrayNotifier(description, uri, incoming);
    return PushInteger(L, 0);
}

int MainMenuShow(lua_State* L)
{
    const bool show = IntArg(L, 1) != 0;
    if (ScriptHost* host = RunHost(L, "MainMenuShow"))
        host->MainMenuShow(show);
    return 0;
}

int ApplicationClose(lua_State* L)
{
    // The exit runs inside this call: it breaks every run, this one too,
    // and the program ends once the runs have returned.
    if (ScriptHost* host = RunHost(L, "ApplicationClose"))
        host->ApplicationClose();
    return 0;
}

int UpdateSettings(lua_State* L)
{
    AnsiString json;
    if (!TextArg(L, 1, json)) {
        LOG("Lua error: missing parameter (json)\n");
        return 0;
    }
    ScriptHost* host = RunHost(L, "UpdateSettings");
    if (!host)
        return 0;
    // 0 merged and applied, 2 not valid JSON, 1 reading failed otherwise.
    return PushInteger(L, host->UpdateSettings(json));
}

int PluginSendMessageText(lua_State* L)
{
    AnsiString dll, text;
    if (!TextArg(L, 1, dll) || !TextArg(L, 2, text))
        return PushInteger(L, -1);
    ScriptHost* host = RunHost(L, "PluginSendMessageText");
    if (!host)
        return 0;
    // What the plugin made of it is its own business.
    host->PluginSendMessageText(dll, text);
    return PushInteger(L, 0);
}

int PluginEnable(lua_State* L)
{
    AnsiString dll;
    if (!TextArg(L, 1, dll))
        return PushInteger(L, -1);
    const bool enable = IntArg(L, 2) != 0;
    ScriptHost* host = RunHost(L, "PluginEnable");
    if (!host)
        return 0;
    return PushInteger(L, host->PluginEnable(dll, enable));
}

} // namespace ScriptFn
