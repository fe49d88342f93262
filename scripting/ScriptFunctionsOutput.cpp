/*
 * Gives a script its ways to talk to the user, to wait and to learn about its own run. Each
 * printing or run-related function finds its ScriptExec from the Lua state, and printed text goes
 * on to that run's host, while message boxes and queries go straight to Dialogs. Sleep and Beep
 * keep handling window events while they wait and ask the run again and again whether it should
 * break.
 */
#include "platform/Dialogs.h"
#include "platform/ScriptSound.h"
#include "scripting/ScriptExec.h"
#include "scripting/ScriptFunctionList.h"
#include "scripting/ScriptFunctions.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <thread>

using namespace ScriptFunctions;

namespace {

// Does not use RunHost, so a run without a window loses the text without a log line for each
// print.
void Output(lua_State* L, const AnsiString& text)
{
    ScriptExec* run = ScriptExec::FromLuaState(L);
    if (run && run->Host())
        run->Host()->AddOutputText(text);
}

// A Lua state that belongs to no run counts as not broken.
bool BreakRequested(lua_State* L)
{
    ScriptExec* run = ScriptExec::FromLuaState(L);
    return run && run->BreakRequested();
}

} // namespace

namespace ScriptFn {

int Alert(lua_State* L)
{
    AnsiString text;
    // Read before the pop below, which takes this same argument off the stack. The count check
    // there keeps a call without arguments from popping an empty stack.
    const bool haveText = TextLast(L, text);
    if (lua_gettop(L) > 0)
        lua_pop(L, 1);
    // A value without a text form has nothing to hand on.
    if (haveText)
        Output(L, text);
    return 0;
}

int Print(lua_State* L)
{
    // Counted before `tostring` is pushed, so the function itself is not printed. print("a", 5)
    // has n = 2 and yields "a", a tab and "5".
    const int n = lua_gettop(L);
    AnsiString out;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; i++) {
        // lua_call consumes the function it calls, so each round calls a copy and leaves the
        // original on top for the next.
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        if (!s)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            out += '\t';
        out.append(s, len);
        lua_pop(L, 1);
    }
    Output(L, out);
    return 0;
}

int ShowMessage(lua_State* L)
{
    AnsiString text;
    TextLast(L, text);
    Dialogs::Get().MessageBox(nullptr, text, "Lua message", Dialogs::Buttons::Ok,
                              Dialogs::Icon::Information);
    lua_pushnumber(L, 0);
    return 1;
}

int MessageBox(lua_State* L)
{
    AnsiString text, caption;
    TextArg(L, 1, text);
    // An absent caption gets the platform's default one.
    if (!TextArg(L, 2, caption))
        caption = "Error";
    const unsigned style = static_cast<unsigned>(IntArg(L, 3));
    const int result =
        Dialogs::Get().StyledMessageBox(QApplication::activeWindow(), text, caption, style);
    lua_pushnumber(L, result);
    return 1;
}

int InputQuery(lua_State* L)
{
    AnsiString caption, prompt, value;
    TextArg(L, 1, caption);
    TextArg(L, 2, prompt);
    TextArg(L, 3, value);
    // The dialog may change `value` even when cancelled; this copy lets a cancelled query return
    // the text the script passed in.
    const AnsiString initial = value;
    const bool confirmed = Dialogs::Get().InputQuery(nullptr, caption, prompt, value);
    lua_pushstring(L, confirmed ? value.c_str() : initial.c_str());
    lua_pushboolean(L, confirmed);
    return 2;
}

int Sleep(lua_State* L)
{
    const lua_Integer ms = IntLast(L);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
    // Checked before the loop because a wait of zero or less never enters it: Sleep(0) returns -1
    // with a break pending, otherwise 0.
    if (BreakRequested(L)) {
        lua_pushnumber(L, -1);
        return 1;
    }
    while (elapsed() < ms) {
        if (BreakRequested(L)) {
            lua_pushnumber(L, -1);
            return 1;
        }
        // A break can arrive through these events, hence the second check after them.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (BreakRequested(L)) {
            lua_pushnumber(L, -1);
            return 1;
        }
    }
    lua_pushnumber(L, 0);
    return 1;
}

int Beep(lua_State* L)
{
    // Both must be above zero; a negative number cast to unsigned would become a huge one.
    const lua_Integer freq = IntArg(L, 1);
    const lua_Integer duration = IntArg(L, 2);
    // A long tone waits as Sleep does: the window stays alive and a break
    // ends the tone.
    if (freq > 0 && duration > 0)
        ScriptSound_Beep(static_cast<unsigned>(freq), static_cast<unsigned>(duration), [L] {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return BreakRequested(L);
        });
    return 0;
}

int CheckBreak(lua_State* L)
{
    lua_pushnumber(L, BreakRequested(L) ? 1 : 0);
    return 1;
}

int GetExecSourceType(lua_State* L)
{
    // Without a run there is no result at all, which the script sees as nil.
    ScriptExec* run = ScriptExec::FromLuaState(L);
    if (!run)
        return 0;
    lua_pushinteger(L, run->SrcType());
    return 1;
}

int GetExecSourceId(lua_State* L)
{
    ScriptExec* run = ScriptExec::FromLuaState(L);
    if (!run)
        return 0;
    lua_pushinteger(L, run->SrcId());
    return 1;
}

int SetHandled(lua_State* L)
{
    ScriptExec* run = ScriptExec::FromLuaState(L);
    if (run)
        run->SetHandled(IntArg(L, 1) != 0);
    return 0;
}

} // namespace ScriptFn
