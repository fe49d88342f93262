// Script functions that place, steer and end the current call, record it
// and read what it received.
#include "config/Log.h"
#include "scripting/ScriptFunctionList.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptRunCallbacks.h"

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

}  // namespace

namespace ScriptFn
{

int Call(lua_State* L)
{
    AnsiString target;
    if (!RequiredTextLast(L, target, "Lua error: str == NULL\n"))
        return 0;
    if (auto cb = RunCallback(L, &ScriptCallbacks::onCall, "Call"))
        (*cb)(target);
    return 0;
}

int Hangup(lua_State* L)
{
    if (auto cb = RunCallback(L, &ScriptCallbacks::onHangup, "Hangup"))
        (*cb)();
    return 0;
}

int Answer(lua_State* L)
{
    if (auto cb = RunCallback(L, &ScriptCallbacks::onAnswer, "Answer"))
        (*cb)();
    return 0;
}

int GetDial(lua_State* L)
{
    auto cb = RunCallback(L, &ScriptCallbacks::onGetDial, "GetDial");
    if (!cb)
        return 0;
    lua_pushstring(L, (*cb)().c_str());
    return 1;
}

int SetDial(lua_State* L)
{
    AnsiString text;
    if (!RequiredTextLast(L, text, "Lua error: str == NULL\n"))
        return 0;
    if (auto cb = RunCallback(L, &ScriptCallbacks::onSetDial, "SetDial"))
        (*cb)(text);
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
    if (auto cb = RunCallback(L, &ScriptCallbacks::onSwitchAudioSource, "SwitchAudioSource"))
        (*cb)(module, device);
    return 0;
}

int SendDtmf(lua_State* L)
{
    AnsiString digits;
    if (!RequiredTextLast(L, digits, "Lua error: str == NULL\n"))
        return 0;
    // The main window dials the characters a dial pad has and skips the rest.
    if (auto cb = RunCallback(L, &ScriptCallbacks::onSendDtmf, "SendDtmf"))
        (*cb)(digits);
    return 0;
}

int BlindTransfer(lua_State* L)
{
    AnsiString target;
    if (!RequiredTextLast(L, target, "Lua BlindTransfer error: str == NULL\n"))
        return 0;
    if (auto cb = RunCallback(L, &ScriptCallbacks::onBlindTransfer, "BlindTransfer"))
        (*cb)(target);
    return 0;
}

int RecordStart(lua_State* L)
{
    AnsiString file;
    TextArg(L, 1, file);
    const int channels = static_cast<int>(IntArg(L, 2));
    const int side = static_cast<int>(IntArg(L, 3));
    auto cb = RunCallback(L, &ScriptCallbacks::onRecordStart, "RecordStart");
    if (!cb)
        return 0;
    // 0 started, -1 recording not enabled, -2 no call with media; the main
    // window logs the reason itself.
    lua_pushinteger(L, (*cb)(file, channels, side));
    return 1;
}

int GetRxDtmf(lua_State* L)
{
    auto cb = RunCallback(L, &ScriptCallbacks::onGetRxDtmf, "GetRxDtmf");
    if (!cb)
        return 0;
    lua_pushstring(L, (*cb)().c_str());
    return 1;
}

int GetContactName(lua_State* L)
{
    AnsiString number;
    if (!RequiredTextLast(L, number, "Lua GetContactName error: number == NULL\n"))
        return 0;
    auto cb = RunCallback(L, &ScriptCallbacks::onGetContactName, "GetContactName");
    if (!cb)
        return 0;
    lua_pushstring(L, (*cb)(number).c_str());
    return 1;
}

}  // namespace ScriptFn
