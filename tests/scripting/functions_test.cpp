/*
 * Checks the general script functions: output, run control, variables, queues, dialogs, clipboard,
 * files, paths and audio devices. Table tests go through the RunCases below, which clears the
 * state that outlives a run and compares printed text and log. Tests that look at dialogs, the
 * clipboard or the disk call Run directly and let the output of several runs add up. The last test
 * checks that the functions exist as globals.
 */
#include "config/Paths.h"
#include "scripting/ScriptQueues.h"
#include "scripting/ScriptVariables.h"
#include "tests/scripting/ScriptRunFixture.h"
#include "tests/support/TempDir.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

using FunctionsTest = ScriptRunFixture;

// Each script prints what it got back; the log must hold the given text
// (empty: nothing logged).
struct Case
{
    const char* script;
    // Tabs stand between the values of one print, "|" between separate prints. One empty text and
    // no output at all both look like "" here.
    const char* printed;
    const char* log;
};

// Runs each row on the same fixture. Unlike the HostFunctionsTest version it keeps the host, so a
// change a row makes to the host would reach the next row.
void RunCases(FunctionsTest& t, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Variables and queues live outside the Lua state and would leak from row to row. Of the
        // queues only "q" is cleared, so rows that store values should use that name.
        ScriptVariables::ClearAll();
        ScriptQueues::Clear("q");
        t.output.clear();
        t.logged.clear();
        t.dialogs.boxes.clear();
        t.Run(c.script);
        // boxes[0] is read only when the check fails, and then the list has at least one entry.
        EXPECT_TRUE(t.dialogs.boxes.empty()) << c.script << ": " << t.dialogs.boxes[0].text;
        EXPECT_EQ(t.Printed(), c.printed) << c.script;
        EXPECT_EQ(t.logged, c.log) << c.script;
    }
}

TEST_F(FunctionsTest, OutputAndRunControl)
{
    // print calls the global tostring, so a script that replaces it changes the output, and its
    // number 5 is accepted as text. _ALERT shows only its last argument. Sleep and CheckBreak
    // return floats, hence 0.0, while the source type is an integer; its 9 comes from the default
    // source that Run passes.
    RunCases(*this,
             {
                 {"print('a', 1, nil)", "a\t1\tnil", ""},
                 {"print()", "", ""},
                 {"tostring = function() return 5 end print({})", "5", ""},
                 {"_ALERT('x', 'last')", "last", ""},
                 {"_ALERT(12)", "12", ""},
                 {"_ALERT({})", "", ""},
                 {"_ALERT()", "", ""},
                 {"print(Sleep(0), math.type(Sleep(0)), CheckBreak(), math.type(CheckBreak()))",
                  "0.0\tfloat\t0.0\tfloat", ""},
                 {"print(Sleep('x', 1))", "0.0", ""},
                 {"print(GetExecSourceType(), math.type(GetExecSourceId()))", "9\tinteger", ""},
             });
}

TEST_F(FunctionsTest, SetHandledReadsBooleansAsZero)
{
    // In each row the flag starts as the opposite of the expected value, so a script that left it
    // alone would fail. Whole numbers count even as '1' or 2.0, but 0.5 and true read as 0.
    const struct
    {
        const char* script;
        bool initial;
        bool after;
    } cases[] = {
        {"SetHandled(true)", true, false}, {"SetHandled(1)", false, true},
        {"SetHandled('1')", false, true},  {"SetHandled(2.0)", false, true},
        {"SetHandled(0)", true, false},    {"SetHandled()", true, false},
        {"SetHandled(0.5)", true, false},
    };
    for (const auto& c : cases) {
        // The runner gets a pointer to this member, so the script's change is visible here after
        // the run.
        handled = c.initial;
        Run(c.script);
        EXPECT_EQ(handled, c.after) << c.script;
    }
}

TEST_F(FunctionsTest, VariablesAndQueues)
{
    // GetVariable and QueuePop return a text and a found flag, which tells a variable set to ''
    // (flag 1) from an unset one (flag 0). Lua keeps only the first result of a call that is not
    // last in a list, so reading A and then a prints 1, 2, 1. Text ends at a zero byte: 'a\0b' is
    // stored as a. QueuePush counts its arguments before it looks at them, so an explicit nil gets
    // past the count and is reported as a missing value. Clearing a queue gives 0, and clearing it
    // again -1.
    RunCases(
        *this,
        {
            {"print(GetVariable('v'))", "\t0", ""},
            {"SetVariable('v', '') print(GetVariable('v'))", "\t1", ""},
            {"SetVariable('v', 3) print(GetVariable('v'))", "3\t1", ""},
            {"SetVariable('v', 2.5) print(GetVariable('v'))", "2.5\t1", ""},
            {"SetVariable('v', 'a\\0b') print(GetVariable('v'))", "a\t1", ""},
            {"SetVariable('A', 1) SetVariable('a', 2) print(GetVariable('A'), GetVariable('a'))",
             "1\t2\t1", ""},
            {"SetVariable(nil, 'x') print(GetVariable(''))", "\t0", "Lua error: name == NULL\n"},
            {"SetVariable('v') print(GetVariable('v'))", "\t0", "Lua error: value == NULL\n"},
            {"SetVariable('v', true) print(GetVariable('v'))", "\t0", "Lua error: value == NULL\n"},
            {"print(select('#', GetVariable()))", "0", "Lua error: name == NULL\n"},
            {"SetVariable('v', 1) ClearVariable('v') print(GetVariable('v'))", "\t0", ""},
            {"ClearVariable()", "", "Lua error: name == NULL\n"},
            {"SetVariable('v', 1) ClearAllVariables() print(GetVariable('v'))", "\t0", ""},
            {"QueuePush('q')", "",
             "Lua error: missing argument(s) for QueuePush() - 2 arguments required, 1 received\n"},
            {"QueuePush()", "",
             "Lua error: missing argument(s) for QueuePush() - 2 arguments required, 0 received\n"},
            {"QueuePush({}, 'x')", "", "Lua error: queue_name == NULL\n"},
            {"QueuePush('q', nil) print(QueueGetSize('q'))", "0", "Lua error: value == NULL\n"},
            {"QueuePush('q', 'a') QueuePush('q', 7) print(QueuePop('q')) print(QueuePop('q')) "
             "print(QueuePop('q'))",
             "a\t1|7\t1|\t0", ""},
            {"QueuePush('q', 'a') print(QueueClear('q'), QueueClear('q'), QueuePop('q'))",
             "0\t-1\t\t0", ""},
            {"print(QueueGetSize('q'), math.type(QueueGetSize('q')))", "0\tinteger", ""},
            {"print(select('#', QueuePop()))", "0", "Lua error: queue_name == NULL\n"},
            {"print(QueueClear())", "-1", "Lua error: queue_name == NULL\n"},
            {"print(QueueGetSize())", "0", "Lua error: queue_name == NULL\n"},
        });
}

TEST_F(FunctionsTest, VariablesOutliveTheRunAndReachNestedRuns)
{
    // Removes what earlier tests stored. Each Run then builds its own ScriptExec, so the value can
    // reach the second script only through ScriptVariables.
    ScriptVariables::ClearAll();
    Run("SetVariable('kept', 'yes')");
    Run("print(GetVariable('kept'))");
    EXPECT_EQ(Printed(), "yes\t1");
}

TEST_F(FunctionsTest, DialogsGoThroughTheDialogService)
{
    dialogs.styledAnswer = Dialogs::kIdNo;
    // The style is the sum 4 + 32 + 256 = 292, which is 0x124, and must reach the dialog
    // unchanged. The configured answer kIdNo comes back as 7.0.
    Run("print(MessageBox('text', 'cap', 4 + 0x20 + 0x100))");
    ASSERT_EQ(dialogs.styledBoxes.size(), 1u);
    EXPECT_EQ(dialogs.styledBoxes[0].text, "text");
    EXPECT_EQ(dialogs.styledBoxes[0].caption, "cap");
    EXPECT_EQ(dialogs.styledBoxes[0].style, 0x124u);

    // Both calls run before print does, so two boxes are recorded in order, and a missing text
    // shows as empty.
    Run("print(ShowMessage('hello'), ShowMessage())");
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "hello");
    EXPECT_EQ(dialogs.boxes[0].caption, "Lua message");
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Information);
    EXPECT_EQ(dialogs.boxes[1].text, "");

    // The fake dialog does not confirm yet, so the script gets its initial text back together with
    // false.
    Run("print(InputQuery('c', 'p', 'initial'))");
    dialogs.inputConfirm = true;
    dialogs.inputAnswer = "typed";
    Run("print(InputQuery('c', 'p', 'initial'))");
    // Missing arguments are no error: the dialog still opens with an empty initial text and its
    // answer is returned.
    Run("print(InputQuery())");
    ASSERT_EQ(dialogs.inputs.size(), 3u);
    EXPECT_EQ(dialogs.inputs[0].caption, "c");
    EXPECT_EQ(dialogs.inputs[0].prompt, "p");
    EXPECT_EQ(dialogs.inputs[0].initial, "initial");
    EXPECT_EQ(dialogs.inputs[2].initial, "");
    // Nothing was cleared in between, so this is the output of all five runs, one part for each
    // print.
    EXPECT_EQ(Printed(), "7.0|0.0\t0.0|initial\tfalse|typed\ttrue|typed\ttrue");
}

TEST_F(FunctionsTest, Clipboard)
{
    Run("SetClipboardText('from script') print(GetClipboardText())");
    // A missing text is logged and must not empty the clipboard, which is why the text of the
    // first run is still expected below.
    Run("SetClipboardText()");
    EXPECT_EQ(Printed(), "from script");
    EXPECT_EQ(logged, "Lua error: str == NULL\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "from script");
}

TEST_F(FunctionsTest, ForceDirectoriesAndFilesOfTheStandardLibrary)
{
    TempDir dir;
    // A plain file in the way: no directory can be made beneath it, which gives the failing case
    // file/sub.
    ASSERT_TRUE(WriteFileBytes(dir.file("file"), "x"));
    const std::string deep = dir.file("a/b/c");
    // Creates all three levels at once. The second call finds them in place and still gives 0.0,
    // so an existing directory counts as success; the blocked path, empty text and no argument
    // give -1.0.
    Run("print(ForceDirectories('" + deep + "'), ForceDirectories('" + deep +
        "'), ForceDirectories('" + dir.file("file/sub") +
        "'), ForceDirectories(''), ForceDirectories())");
    EXPECT_EQ(Printed(), "0.0\t0.0\t-1.0\t-1.0\t-1.0");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(deep)).isDir());

    // The script opens a relative name, which depends on the working directory of the whole
    // process. The old one is put back right after the run, so later tests do not start inside the
    // temporary directory.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    Run("local f = io.open('written.txt', 'w') f:write('by lua') f:close()");
    QDir::setCurrent(previous);
    EXPECT_EQ(ReadFileBytes(dir.file("written.txt")), "by lua");
}

TEST_F(FunctionsTest, PathsOfTheProgram)
{
    // The expected text comes from Paths itself, so the test holds wherever the program and its
    // profile lie.
    Run("print(GetExeName()) print(GetProfileDir())");
    EXPECT_EQ(Printed(), Paths::GetExecutablePath() + "|" + Paths::GetProfileDir());
}

TEST_F(FunctionsTest, FindWindowNeedsACriterionAndFindsNothingWithoutDisplay)
{
    // Only a call with neither caption nor executable is an error and is logged; a search without
    // a match quietly gives 0.0.
    RunCases(*this, {
                        {"print(FindWindowByCaptionAndExeName())", "0.0",
                         "Lua: either window name or exe name is required\n"},
                        {"print(FindWindowByCaptionAndExeName('no such window'))", "0.0", ""},
                        {"print(FindWindowByCaptionAndExeName(nil, '/bin/true'))", "0.0", ""},
                    });
}

TEST_F(FunctionsTest, AudioDeviceArguments)
{
    // A missing module is reported before a missing direction. The direction must be in lower
    // case, so 'IN' is refused. With valid names, an index out of range such as 100000 or -1 is no
    // error: the script gets empty text and 0, and the log stays empty.
    RunCases(
        *this,
        {
            {"print(GetAudioDevice())", "\t0", "Lua error: audio module name == NULL\n"},
            {"print(GetAudioDevice('portaudio'))", "\t0",
             "Lua error: direction for audio module == NULL (expecting \"in\" or \"out\"\n"},
            {"print(GetAudioDevice('portaudio', 'IN', 0))", "\t0",
             "Lua error: unexpected direction for audio module (expecting \"in\" or \"out\"\n"},
            {"print(GetAudioDevice('alsa', 'in', 0))", "\t0",
             "Lua error: unhandled audio module name\n"},
            {"print(GetAudioDevice('winwave2', 'out', 100000))", "\t0", ""},
            {"print(GetAudioDevice('winwave', 'out', -1))", "\t0", ""},
        });
}

TEST_F(FunctionsTest, ServicesNotSetAreReportedNotCalled)
{
    // The call only leaves a log line. RunCases also checks that no message box appeared, so the
    // script must not end in an error dialog.
    RunCases(*this, {
                        {"SetAppStatus('id', 1, 'text')", "",
                         "Lua error: SetAppStatus is not available\n"},
                    });
}

// Every run gets all 81 script functions as globals.
TEST_F(FunctionsTest, EveryScriptFunctionIsAGlobal)
{
    // Looks each name up in _G and collects those that are not functions. The seen table counts
    // distinct names, so a name listed twice would lower the count instead of hiding a gap. A new
    // script function has to be added to the list and to the expected count.
    Run(R"(
        local names = {
            "_ALERT", "print", "ShowMessage", "MessageBox", "InputQuery", "Sleep", "Beep", "CheckBreak",
            "GetClipboardText", "SetClipboardText", "ForceDirectories", "FindWindowByCaptionAndExeName",
            "Call", "Hangup", "Answer", "GetDial", "SetDial", "SwitchAudioSource", "SendDtmf", "BlindTransfer",
            "GetCallState", "GetRecorderState", "IsCallIncoming", "GetCallPeer", "GetCallInitialRxInvite",
            "GetCallCodecName", "GetContactName", "GetStreamingState", "GetAudioErrorCount", "SetVariable",
            "GetVariable", "ClearVariable", "ClearAllVariables", "QueuePush", "QueuePop", "QueueClear",
            "QueueGetSize", "GetInitialCallTarget", "SetInitialCallTarget", "SetCallTarget", "ShellExecute",
            "SetTrayIcon", "GetRegistrationState", "SetButtonCaption", "SetButtonCaption2", "SetButtonDown",
            "GetButtonDown", "SetButtonImage", "PluginSendMessageText", "PluginEnable", "GetExecSourceType",
            "GetExecSourceId", "GetRecordFile", "GetBlfState", "RecordStart", "GetExeName", "GetProfileDir",
            "GetRecordingState", "GetRxDtmf", "ShowTrayNotifier", "GetUserName", "ProgrammableButtonClick",
            "RefreshAudioDevicesList", "GetAudioDevice", "UpdateSettings", "SetHandled", "GetButtonType",
            "GetButtonNumber", "MainMenuShow", "ApplicationClose", "SendCustomRequest", "ClearCustomRequests",
            "DeleteCustomRequest", "GetCustomRequest", "GetCustomRequestReply", "GetCustomRequestReplyText",
            "GetAudioRxSignalLevel", "ReadContacts", "AppendContactNoteText", "SendTextMessage", "SetAppStatus",
        }
        local seen, missing = {}, {}
        for _, name in ipairs(names) do
            seen[name] = true
            if type(_G[name]) ~= "function" then missing[#missing + 1] = name end
        end
        local distinct = 0
        for _ in pairs(seen) do distinct = distinct + 1 end
        print(distinct, table.concat(missing, ","))
    )");
    // The part after the tab lists the missing names and is empty when all are there; on a failure
    // it shows which ones to look for.
    EXPECT_EQ(Printed(), "81\t");
}

} // namespace
