/*
 * Connects the C++ script functions to Lua names and reads their arguments under one lenient set
 * of rules. RegisterGlobals walks a table and sets one global per row, while OpenWinapi builds the
 * module table that a script gets through `require`. Both install functions only through
 * ScriptGuarded, which turns a standard exception into a Lua error. When a script calls one, the
 * function fetches its arguments with TextArg or IntArg, or with the variants for the last
 * argument, before it pushes results.
 */
#include "scripting/ScriptFunctions.h"

#include "scripting/ScriptFunctionList.h"

#include <cstring>

namespace {

// One row of the registration table: the name a script uses and the guarded function behind it.
// The two may differ, as with `_ALERT` and Alert.
struct GlobalFunction
{
    // Case-sensitive, as Lua names are. If two rows shared a name, the later one would replace the
    // earlier without an error.
    const char* name;
    // Has to be a ScriptGuarded instance, since a bare function would let its C++ exceptions
    // unwind through Lua's own frames.
    lua_CFunction fn;
};

// The fixed registration order of the 81 globals.
const GlobalFunction kGlobals[] = {
    {"_ALERT", ScriptGuarded<ScriptFn::Alert>},
    {"print", ScriptGuarded<ScriptFn::Print>},
    {"ShowMessage", ScriptGuarded<ScriptFn::ShowMessage>},
    {"MessageBox", ScriptGuarded<ScriptFn::MessageBox>},
    {"InputQuery", ScriptGuarded<ScriptFn::InputQuery>},
    {"Sleep", ScriptGuarded<ScriptFn::Sleep>},
    {"Beep", ScriptGuarded<ScriptFn::Beep>},
    {"CheckBreak", ScriptGuarded<ScriptFn::CheckBreak>},
    {"GetClipboardText", ScriptGuarded<ScriptFn::GetClipboardText>},
    {"SetClipboardText", ScriptGuarded<ScriptFn::SetClipboardText>},
    {"ForceDirectories", ScriptGuarded<ScriptFn::ForceDirectories>},
    {"FindWindowByCaptionAndExeName", ScriptGuarded<ScriptFn::FindWindowByCaptionAndExeName>},
    {"Call", ScriptGuarded<ScriptFn::Call>},
    {"Hangup", ScriptGuarded<ScriptFn::Hangup>},
    {"Answer", ScriptGuarded<ScriptFn::Answer>},
    {"GetDial", ScriptGuarded<ScriptFn::GetDial>},
    {"SetDial", ScriptGuarded<ScriptFn::SetDial>},
    {"SwitchAudioSource", ScriptGuarded<ScriptFn::SwitchAudioSource>},
    {"SendDtmf", ScriptGuarded<ScriptFn::SendDtmf>},
    {"BlindTransfer", ScriptGuarded<ScriptFn::BlindTransfer>},
    {"GetCallState", ScriptGuarded<ScriptFn::GetCallState>},
    {"GetRecorderState", ScriptGuarded<ScriptFn::GetRecorderState>},
    {"IsCallIncoming", ScriptGuarded<ScriptFn::IsCallIncoming>},
    {"GetCallPeer", ScriptGuarded<ScriptFn::GetCallPeer>},
    {"GetCallInitialRxInvite", ScriptGuarded<ScriptFn::GetCallInitialRxInvite>},
    {"GetCallCodecName", ScriptGuarded<ScriptFn::GetCallCodecName>},
    {"GetContactName", ScriptGuarded<ScriptFn::GetContactName>},
    {"GetStreamingState", ScriptGuarded<ScriptFn::GetStreamingState>},
    {"GetAudioErrorCount", ScriptGuarded<ScriptFn::GetAudioErrorCount>},
    {"SetVariable", ScriptGuarded<ScriptFn::SetVariable>},
    {"GetVariable", ScriptGuarded<ScriptFn::GetVariable>},
    {"ClearVariable", ScriptGuarded<ScriptFn::ClearVariable>},
    {"ClearAllVariables", ScriptGuarded<ScriptFn::ClearAllVariables>},
    {"QueuePush", ScriptGuarded<ScriptFn::QueuePush>},
    {"QueuePop", ScriptGuarded<ScriptFn::QueuePop>},
    {"QueueClear", ScriptGuarded<ScriptFn::QueueClear>},
    {"QueueGetSize", ScriptGuarded<ScriptFn::QueueGetSize>},
    {"GetInitialCallTarget", ScriptGuarded<ScriptFn::GetInitialCallTarget>},
    {"SetInitialCallTarget", ScriptGuarded<ScriptFn::SetInitialCallTarget>},
    {"SetCallTarget", ScriptGuarded<ScriptFn::SetCallTarget>},
    {"ShellExecute", ScriptGuarded<ScriptFn::ShellExecute>},
    {"SetTrayIcon", ScriptGuarded<ScriptFn::SetTrayIcon>},
    {"GetRegistrationState", ScriptGuarded<ScriptFn::GetRegistrationState>},
    {"SetButtonCaption", ScriptGuarded<ScriptFn::SetButtonCaption>},
    {"SetButtonCaption2", ScriptGuarded<ScriptFn::SetButtonCaption2>},
    {"SetButtonDown", ScriptGuarded<ScriptFn::SetButtonDown>},
    {"GetButtonDown", ScriptGuarded<ScriptFn::GetButtonDown>},
    {"SetButtonImage", ScriptGuarded<ScriptFn::SetButtonImage>},
    {"PluginSendMessageText", ScriptGuarded<ScriptFn::PluginSendMessageText>},
    {"PluginEnable", ScriptGuarded<ScriptFn::PluginEnable>},
    {"GetExecSourceType", ScriptGuarded<ScriptFn::GetExecSourceType>},
    {"GetExecSourceId", ScriptGuarded<ScriptFn::GetExecSourceId>},
    {"GetRecordFile", ScriptGuarded<ScriptFn::GetRecordFile>},
    {"GetBlfState", ScriptGuarded<ScriptFn::GetBlfState>},
    {"RecordStart", ScriptGuarded<ScriptFn::RecordStart>},
    {"GetExeName", ScriptGuarded<ScriptFn::GetExeName>},
    {"GetProfileDir", ScriptGuarded<ScriptFn::GetProfileDir>},
    {"GetRecordingState", ScriptGuarded<ScriptFn::GetRecordingState>},
    {"GetRxDtmf", ScriptGuarded<ScriptFn::GetRxDtmf>},
    {"ShowTrayNotifier", ScriptGuarded<ScriptFn::ShowTrayNotifier>},
    {"GetUserName", ScriptGuarded<ScriptFn::GetUserName>},
    {"ProgrammableButtonClick", ScriptGuarded<ScriptFn::ProgrammableButtonClick>},
    {"RefreshAudioDevicesList", ScriptGuarded<ScriptFn::RefreshAudioDevicesList>},
    {"GetAudioDevice", ScriptGuarded<ScriptFn::GetAudioDevice>},
    {"UpdateSettings", ScriptGuarded<ScriptFn::UpdateSettings>},
    {"SetHandled", ScriptGuarded<ScriptFn::SetHandled>},
    {"GetButtonType", ScriptGuarded<ScriptFn::GetButtonType>},
    {"GetButtonNumber", ScriptGuarded<ScriptFn::GetButtonNumber>},
    {"MainMenuShow", ScriptGuarded<ScriptFn::MainMenuShow>},
    {"ApplicationClose", ScriptGuarded<ScriptFn::ApplicationClose>},
    {"SendCustomRequest", ScriptGuarded<ScriptFn::SendCustomRequest>},
    {"ClearCustomRequests", ScriptGuarded<ScriptFn::ClearCustomRequests>},
    {"DeleteCustomRequest", ScriptGuarded<ScriptFn::DeleteCustomRequest>},
    {"GetCustomRequest", ScriptGuarded<ScriptFn::GetCustomRequest>},
    {"GetCustomRequestReply", ScriptGuarded<ScriptFn::GetCustomRequestReply>},
    {"GetCustomRequestReplyText", ScriptGuarded<ScriptFn::GetCustomRequestReplyText>},
    {"GetAudioRxSignalLevel", ScriptGuarded<ScriptFn::GetAudioRxSignalLevel>},
    {"ReadContacts", ScriptGuarded<ScriptFn::ReadContacts>},
    {"AppendContactNoteText", ScriptGuarded<ScriptFn::AppendContactNoteText>},
    {"SendTextMessage", ScriptGuarded<ScriptFn::SendTextMessage>},
    {"SetAppStatus", ScriptGuarded<ScriptFn::SetAppStatus>},
};

} // namespace

namespace ScriptFunctions {

// ScriptExec::Run calls this after luaL_openlibs, and that order matters: the `print` row replaces
// the standard library's `print`. Reversed, the library would overwrite ours.
void RegisterGlobals(lua_State* L)
{
    for (const GlobalFunction& g : kGlobals) {
        // Zero upvalues: the functions carry no data of their own and find their run through the
        // lua_State they are called with.
        lua_pushcclosure(L, g.fn, 0);
        // Pops the function just pushed, so the stack is as high after each round as before it.
        lua_setglobal(L, g.name);
    }
}

// luaL_requiref calls this once per run and keeps the table under the module's name. Run passes 0
// as the last argument, so no global is created and scripts must `require` the module. Beep and
// MessageBox are the same functions as the globals; the Win entries exist only here.
int OpenWinapi(lua_State* L)
{
    // Must stay an array ending in the null row: luaL_newlib takes the table size from sizeof,
    // here 7 rows - 1 = 6 entries, and stops filling at the null name. A pointer would give a
    // wrong size.
    static const luaL_Reg kEntries[] = {
        {"FindWindow", ScriptGuarded<ScriptFn::WinFindWindow>},
        {"SendMessage", ScriptGuarded<ScriptFn::WinSendMessage>},
        {"Beep", ScriptGuarded<ScriptFn::Beep>},
        {"MessageBox", ScriptGuarded<ScriptFn::MessageBox>},
        {"GetAsyncKeyState", ScriptGuarded<ScriptFn::WinGetAsyncKeyState>},
        {"PlaySound", ScriptGuarded<ScriptFn::WinPlaySound>},
        {nullptr, nullptr},
    };
    luaL_newlib(L, kEntries);
    // One result, the module table left on top of the stack.
    return 1;
}

// `out` is written only on success. Callers such as SetButtonText rely on this: they pass an empty
// string and ignore the result, so an absent argument reads as empty text.
bool TextArg(lua_State* L, int n, AnsiString& out)
{
    // Index 0 is not valid in the Lua API, and a negative one would count from the top. The upper
    // bound is the current stack height, so a result pushed earlier would count as an argument.
    if (n < 1 || n > lua_gettop(L))
        return false;
    // lua_tolstring turns a number into its text in place, as scripts expect.
    const char* s = lua_tolstring(L, n, nullptr);
    // Null for nil, booleans, tables and other values that are neither string nor number.
    if (!s)
        return false;
    // The length comes from strlen, not from Lua, which is what cuts the text: the five bytes
    // "ab\0cd" arrive as "ab".
    out.assign(s, strlen(s));
    return true;
}

// Without arguments the top is 0, which TextArg rejects, so an empty call gives false. Call it
// before pushing anything, or it reads the pushed value instead.
bool TextLast(lua_State* L, AnsiString& out)
{
    return TextArg(L, lua_gettop(L), out);
}

// A result of 0 does not tell a real zero from a missing or unusable argument; a function that
// needs the difference must check the stack itself.
lua_Integer IntArg(lua_State* L, int n)
{
    // `true` gives 0, not 1, so flags read this way, like the second argument of SetButtonDown,
    // have to be passed as numbers.
    if (n < 1 || n > lua_gettop(L) || lua_isboolean(L, n))
        return 0;
    // Numeric strings convert too: "12" gives 12. A number that TextArg has already turned into
    // text can therefore still be read here.
    return lua_tointegerx(L, n, nullptr);
}

// Follows the same rules as TextLast: 0 on an empty stack, and only meaningful before results are
// pushed.
lua_Integer IntLast(lua_State* L)
{
    return IntArg(L, lua_gettop(L));
}

} // namespace ScriptFunctions
