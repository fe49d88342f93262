// Script functions that read and steer the main window's record of the
// current call. The main window always has one; without it every reader
// returns nothing.
#include "config/Log.h"
#include "config/Utils.h"
#include "engine/queues/Call.h"
#include "scripting/ScriptFunctionList.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptRunHost.h"

using namespace ScriptFunctions;

namespace {

::Call* CurrentCall(lua_State* L, const char* function)
{
    ScriptHost* host = RunHost(L, function);
    return host ? host->GetCall() : nullptr;
}

int PushText(lua_State* L, const AnsiString& text)
{
    lua_pushstring(L, text.c_str());
    return 1;
}

int PushInteger(lua_State* L, lua_Integer value)
{
    lua_pushinteger(L, value);
    return 1;
}

// The new target (the last argument) and the record it goes into, or null
// after the line that says what is missing.
::Call* CallToRetarget(lua_State* L, const char* function, AnsiString& target)
{
    if (!TextLast(L, target)) {
        LOG("Lua error: str == NULL\n");
        return nullptr;
    }
    ScriptHost* host = RunHost(L, function);
    if (!host)
        return nullptr;
    ::Call* call = host->GetCall();
    if (!call)
        LOG("Lua error: no call for %s\n", function);
    return call;
}

} // namespace

namespace ScriptFn {

int GetCallState(lua_State* L)
{
    const ::Call* call = CurrentCall(L, "GetCallState");
    return call ? PushInteger(L, call->state) : 0;
}

int IsCallIncoming(lua_State* L)
{
    const ::Call* call = CurrentCall(L, "IsCallIncoming");
    return call ? PushInteger(L, call->incoming ? 1 : 0) : 0;
}

int GetCallPeer(lua_State* L)
{
    const ::Call* call = CurrentCall(L, "GetCallPeer");
    if (!call)
        return 0;
    // An incoming call's target is the caller's URI; an outgoing one's is
    // what the user dialled.
    return PushText(L, call->incoming ? ExtractNumberFromUri(call->uri) : call->uri);
}

int GetCallInitialRxInvite(lua_State* L)
{
    const ::Call* call = CurrentCall(L, "GetCallInitialRxInvite");
    return call ? PushText(L, call->initialRxInvite) : 0;
}

int GetCallCodecName(lua_State* L)
{
    const ::Call* call = CurrentCall(L, "GetCallCodecName");
    return call ? PushText(L, call->codecName) : 0;
}

int GetInitialCallTarget(lua_State* L)
{
    const ::Call* call = CurrentCall(L, "GetInitialCallTarget");
    return call ? PushText(L, call->initialTarget) : 0;
}

int SetInitialCallTarget(lua_State* L)
{
    AnsiString target;
    // The call command dials this; the shown target stays as typed.
    if (::Call* call = CallToRetarget(L, "SetInitialCallTarget", target))
        call->initialTarget = target;
    return 0;
}

int SetCallTarget(lua_State* L)
{
    AnsiString target;
    if (::Call* call = CallToRetarget(L, "SetCallTarget", target)) {
        call->uri = target;
        call->initialTarget = target;
    }
    return 0;
}

int GetRecordFile(lua_State* L)
{
    const ::Call* call = CurrentCall(L, "GetRecordFile");
    return call ? PushText(L, call->recordFile) : 0;
}

int GetRecordingState(lua_State* L)
{
    const ::Call* call = CurrentCall(L, "GetRecordingState");
    return call ? PushInteger(L, call->recording) : 0;
}

} // namespace ScriptFn
