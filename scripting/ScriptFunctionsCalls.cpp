// Script functions that place, steer and end the current call, record it
// and read what it received.
#include "config/Log.h"
#include "scripting/ScriptFunctionList.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptRunHost.h"

using namespace ScriptFunctions;

namespace {

// The last argument as text; logs `missing` when there is none.
bool RequiredTextLast(lua_State* L, AnsiString& out, const char* missing)
{
    if (TextLast(L, out))
        return true;
    LOG("%s", missing);
    return false;
}

} // namespace

namespace ScriptFn {

int Call(lua_State* L)
{
    AnsiString target;
    if (!RequiredTextLast(L, target, "Lua error: str == NULL\n"))
        return 0;
    if (ScriptHost* host = RunHost(L, "Call"))
        host->Call(target);
    return 0;
}

int Hangup(lua_State* L)
{
    if (ScriptHost* host = RunHost(L, "Hangup"))
        host->Hangup();
    return 0;
}

int Answer(lua_State* L)
{
    if (ScriptHost* host = RunHost(L, "Answer"))
        host->Answer();
    return 0;
}

int GetDial(lua_State* L)
{
    ScriptHost* host = RunHost(L, "GetDial");
    if (!host)
        return 0;
    lua_pushstring(L, host->GetDial().c_str());
    return 1;
}

int SetDial(lua_State* L)
{
    AnsiString text;
    if (!RequiredTextLast(L, text, "Lua error: str == NULL\n"))
        return 0;
    if (ScriptHost* host = RunHost(L, "SetDial"))
        host->SetDial(text);
    return 0;
}

int SwitchAudioSource(lua_State* L)
{
    AnsiString module, device;
    if (!TextArg(L, 1, module)) {
        LOG("Lua error: mod == NULL\n");
        return 0;
    }
    if (!TextArg(L, 2, device)) {
        LOG("Lua error: dev == NULL\n");
        return 0;
    }
    if (ScriptHost* host = RunHost(L, "SwitchAudioSource"))
        host->SwitchAudioSource(module, device);
    return 0;
}

int SendDtmf(lua_State* L)
{
    AnsiString digits;
    if (!RequiredTextLast(L, digits, "Lua error: str == NULL\n"))
        return 0;
    // The main window dials the characters a dial pad has and skips the rest.
    if (ScriptHost* host = RunHost(L, "SendDtmf"))
        host->SendDtmf(digits);
    return 0;
}

int BlindTransfer(lua_State* L)
{
    AnsiString target;
    if (!RequiredTextLast(L, target, "Lua BlindTransfer error: str == NULL\n"))
        return 0;
    if (ScriptHost* host = RunHost(L, "BlindTransfer"))
        host->BlindTransfer(target);
    return 0;
}

int RecordStart(lua_State* L)
{
    AnsiString file;
    TextArg(L, 1, file);
    const int channels = static_cast<int>(IntArg(L, 2));
    const int side = static_cast<int>(IntArg(L, 3));
    ScriptHost* host = RunHost(L, "RecordStart");
    if (!host)
        return 0;
    // 0 started, -1 recording not enabled, -2 no call with media; the main
    // window logs the reason itself.
    lua_pushinteger(L, host->RecordStart(file, channels, side));
    return 1;
}

int GetRxDtmf(lua_State* L)
{
    ScriptHost* host = RunHost(L, "GetRxDtmf");
    if (!host)
        return 0;
    lua_pushstring(L, host->GetRxDtmf().c_str());
    return 1;
}

int GetContactName(lua_State* L)
{
    AnsiString number;
    if (!RequiredTextLast(L, number, "Lua GetContactName error: number == NULL\n"))
        return 0;
    ScriptHost* host = RunHost(L, "GetContactName");
    if (!host)
        return 0;
    lua_pushstring(L, host->GetContactName(number).c_str());
    return 1;
}

} // namespace ScriptFn
