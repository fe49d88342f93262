/*
 * Runs short Lua texts through the main window's RunScriptSrc and checks what they change outside
 * the script: the log, the contact names, the status line, message windows and error boxes. The
 * results are read right after the call returns, with no waiting in between. The window must exist
 * first, so each test calls create() before it runs anything.
 */
#include "app/Globals.h"
#include "app/SimpleMessages.h"
#include "config/ScriptSource.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/MainWindowFixture.h"

#include <QStatusBar>
#include <QTimer>

namespace {

using MainWindowScriptsTest = MainWindowTest;

// A script run from the main window prints to the log, reaches the
// window's contact names and reads the contacts file again.
TEST_F(MainWindowScriptsTest, ScriptsReachTheLogAndTheContacts)
{
    ASSERT_TRUE(
        WriteFileBytes(Paths::GetContactsFile(),
                       "{ \"Contacts\" : [ { \"description\" : \"Ann\", \"uri\" : \"100\" } ] }"));
    create();
    // The file changes while the window is open. The window must go on not knowing "300" until the
    // script calls ReadContacts(), so the name found afterwards can only come from that call.
    ASSERT_TRUE(
        WriteFileBytes(Paths::GetContactsFile(),
                       "{ \"Contacts\" : [ { \"description\" : \"Carl\", \"uri\" : \"300\" } ] }"));
    EXPECT_EQ(frmMain->GetContactName("300"), "");
    bool handled = false;
    bool breakRequest = false;
    frmMain->RunScriptSrc(
        SCRIPT_SRC_SCRIPT_WINDOW, -1,
        "print('from script ' .. GetExecSourceType() .. '\\n') ReadContacts() SetHandled(1)",
        &breakRequest, &handled);
    // The 9 is what GetExecSourceType() returns for SCRIPT_SRC_SCRIPT_WINDOW.
    EXPECT_EQ(count("from script 9\n"), 1);
    EXPECT_EQ(frmMain->GetContactName("300"), "Carl");
    EXPECT_TRUE(handled);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindowScriptsTest, ScriptErrorShowsTheLuaBox)
{
    create();
    bool handled = false;
    bool breakRequest = false;
    // Level 0 makes Lua's error() leave out the chunk name and line number, so the box text can be
    // compared exactly.
    frmMain->RunScriptSrc(SCRIPT_SRC_SCRIPT_WINDOW, -1, "error('stop here', 0)", &breakRequest,
                          &handled);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Execution error:\nstop here");
    EXPECT_EQ(dialogs.boxes[0].caption, "Lua");
}

// The status line and the message windows take what a script gives them.
TEST_F(MainWindowScriptsTest, ScriptsSetTheStatusLineAndOpenMessageWindows)
{
    create();
    bool handled = false;
    bool breakRequest = false;
    frmMain->RunScriptSrc(
        SCRIPT_SRC_SCRIPT_WINDOW, -1,
        "SetAppStatus('lua', 1, 'from a script') SendTextMessage('sip:5@127.0.0.1', 'hello', 0)",
        &breakRequest, &handled);
    // Both calls must be wired to the window; the log is added to the message to show which one
    // was not.
    EXPECT_EQ(count("not available"), 0) << log();
    EXPECT_EQ(statusText().toStdString(), "from a script");
    EXPECT_NE(SimpleMessages::FindByTarget("sip:5@127.0.0.1"), nullptr);
    // Message windows are top-level windows tracked by SimpleMessages, so the test closes the one
    // it opened.
    SimpleMessages::CloseAll();
}

} // namespace
