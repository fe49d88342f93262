/*
 * Lets scripts share named variables and queues and send custom requests through the engine. The
 * data lives in ScriptVariables, ScriptQueues and UaCustomRequests, not in the Lua state, so these
 * functions need no run host. A required text that is missing is logged and nothing is changed.
 * For requests, SendCustomRequest returns a uid, with which a script later asks for the request,
 * its reply or its removal.
 */
#include "config/Log.h"
#include "engine/UaCustomRequests.h"
#include "scripting/ScriptFunctionList.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptQueues.h"
#include "scripting/ScriptVariables.h"

using namespace ScriptFunctions;

namespace ScriptFn {

int SetVariable(lua_State* L)
{
    AnsiString name, value;
    if (!TextArg(L, 1, name)) {
        LOG("Lua error: name == NULL\n");
        return 0;
    }
    if (!TextArg(L, 2, value)) {
        LOG("Lua error: value == NULL\n");
        return 0;
    }
    ScriptVariables::Set(name, value);
    return 0;
}

int GetVariable(lua_State* L)
{
    AnsiString name;
    if (!TextArg(L, 1, name)) {
        LOG("Lua error: name == NULL\n");
        return 0;
    }
    // The second result tells a variable that was never set from one that holds an empty text.
    bool isSet = false;
    const AnsiString value = ScriptVariables::Get(name, isSet);
    lua_pushstring(L, value.c_str());
    lua_pushinteger(L, isSet ? 1 : 0);
    return 2;
}

int ClearVariable(lua_State* L)
{
    AnsiString name;
    if (!TextArg(L, 1, name)) {
        LOG("Lua error: name == NULL\n");
        return 0;
    }
    ScriptVariables::Clear(name);
    return 0;
}

int ClearAllVariables(lua_State*)
{
    ScriptVariables::ClearAll();
    return 0;
}

int QueuePush(lua_State* L)
{
    // The count is checked first so that the log can name it: a call with only a queue name
    // reports 1 received.
    const int n = lua_gettop(L);
    if (n < 2) {
        LOG("Lua error: missing argument(s) for QueuePush() - 2 arguments required, %d received\n",
            n);
        return 0;
    }
    AnsiString name, value;
    if (!TextArg(L, 1, name)) {
        LOG("Lua error: queue_name == NULL\n");
        return 0;
    }
    if (!TextArg(L, 2, value)) {
        LOG("Lua error: value == NULL\n");
        return 0;
    }
    ScriptQueues::Push(name, value);
    return 0;
}

int QueuePop(lua_State* L)
{
    AnsiString name;
    if (!TextArg(L, 1, name)) {
        LOG("Lua error: queue_name == NULL\n");
        return 0;
    }
    AnsiString value;
    // Pop's -1 (no such queue) and -2 (empty) both become "" and 0. With one value "a" waiting,
    // the first call returns "a" and 1, the next "" and 0. The flag matters because an empty text
    // can be queued too.
    const bool taken = ScriptQueues::Pop(name, value) == 0;
    lua_pushstring(L, taken ? value.c_str() : "");
    lua_pushinteger(L, taken ? 1 : 0);
    return 2;
}

int QueueClear(lua_State* L)
{
    AnsiString name;
    if (!TextArg(L, 1, name)) {
        LOG("Lua error: queue_name == NULL\n");
        // The same answer Clear gives for a queue that does not exist.
        lua_pushinteger(L, -1);
        return 1;
    }
    lua_pushinteger(L, ScriptQueues::Clear(name));
    return 1;
}

int QueueGetSize(lua_State* L)
{
    AnsiString name;
    if (!TextArg(L, 1, name)) {
        LOG("Lua error: queue_name == NULL\n");
        // A missing name looks like an unknown queue, whose size is 0 as well.
        lua_pushinteger(L, 0);
        return 1;
    }
    lua_pushinteger(L, ScriptQueues::GetSize(name));
    return 1;
}

int SendCustomRequest(lua_State* L)
{
    AnsiString uri, method, extra;
    if (!TextArg(L, 1, uri)) {
        LOG("Lua error: uri == NULL for SendCustomRequest()\n");
        return 0;
    }
    if (!TextArg(L, 2, method)) {
        LOG("Lua error: method == NULL for SendCustomRequest()\n");
        return 0;
    }
    // Extra header lines are optional, so a missing third argument is not an error.
    TextArg(L, 3, extra);
    // The script gets -1 for every failed send, whatever Send may have written into `uid`.
    int uid = -1;
    if (UaCustomRequests::Send(uri, method, extra, uid) != 0)
        uid = -1;
    lua_pushinteger(L, uid);
    return 1;
}

int ClearCustomRequests(lua_State*)
{
    UaCustomRequests::Clear();
    return 0;
}

int DeleteCustomRequest(lua_State* L)
{
    // Nothing is returned, so the script does not learn whether the request existed.
    UaCustomRequests::Delete(static_cast<int>(IntArg(L, 1)));
    return 0;
}

int GetCustomRequest(lua_State* L)
{
    // An unknown uid returns no results. Lua copies the pushed strings, so the script keeps them
    // even after the request is deleted.
    const UaCustomRequests::Request* r = UaCustomRequests::Get(static_cast<int>(IntArg(L, 1)));
    if (!r)
        return 0;
    lua_pushstring(L, r->uri.c_str());
    lua_pushstring(L, r->method.c_str());
    lua_pushstring(L, r->extraHeaderLines.c_str());
    return 3;
}

int GetCustomRequestReply(lua_State* L)
{
    // All three values are returned even while no reply has come; the first is then 0, so a script
    // can poll with this.
    const UaCustomRequests::Request* r = UaCustomRequests::Get(static_cast<int>(IntArg(L, 1)));
    if (!r)
        return 0;
    lua_pushinteger(L, r->haveReply ? 1 : 0);
    lua_pushinteger(L, r->errorCode);
    lua_pushinteger(L, r->sipStatusCode);
    return 3;
}

int GetCustomRequestReplyText(lua_State* L)
{
    // No result means an unknown uid; a known request returns its text even if that is empty.
    const UaCustomRequests::Request* r = UaCustomRequests::Get(static_cast<int>(IntArg(L, 1)));
    if (!r)
        return 0;
    lua_pushstring(L, r->replyText.c_str());
    return 1;
}

} // namespace ScriptFn
