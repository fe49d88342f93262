/*
 * Runs short Lua scripts against a fake host and checks how the window-related functions turn host
 * state into results and script arguments into host calls. Each row given to RunCases holds the
 * script, what it prints, what is logged and which host calls were recorded, with an optional step
 * that prepares the host first. Separate prints and separate host calls are joined with "|", while
 * a tab divides the values of one print. The last test takes the host away and builds its scripts
 * from a table of function names and arguments instead.
 */
#include "tests/scripting/ScriptRunFixture.h"

#include <gtest/gtest.h>
#include <iterator>

namespace {

using WindowFunctionsTest = HostFunctionsTest;

// math.type tells an integer result from a float, which a plain comparison in Lua would not.
// select('#', ...) counts the results, so a function that returns nothing can be told from one
// that returns nil. As a signed 32-bit number the error count 4000000000 would come out as
// -294967296.
TEST_F(WindowFunctionsTest, ReportedStates)
{
    RunCases({
        {"print(GetRecorderState(3), math.type(GetRecorderState(3)))", "-2\tinteger", "", ""},
        {"print(GetRecorderState(3))", "1", "", "",
         [](FakeScriptHost& h) { h.recorder.state = 1; }},
        // Only the recorder of the last report is known.
        {"print(select('#', GetRecorderState(4)))", "0", "", ""},
        {"print(select('#', GetRecorderState()))", "0", "", ""},
        {"print(GetStreamingState(), math.type(GetStreamingState()))", "2\tinteger", "", "",
         [](FakeScriptHost& h) { h.streamingState = 2; }},
        // The count is unsigned: no wrap to a negative number.
        {"print(GetAudioErrorCount(), math.type(GetAudioErrorCount()))", "4000000000\tinteger", "",
         "", [](FakeScriptHost& h) { h.audioErrorCount = 4000000000u; }},
        {"print(GetRegistrationState(), math.type(GetRegistrationState()))", "2\tinteger", "", "",
         [](FakeScriptHost& h) { h.registrationState = 2; }},
        {"print(GetUserName())", "alice", "", "", [](FakeScriptHost& h) { h.userName = "alice"; }},
        {"print('[' .. GetUserName() .. ']')", "[]", "", ""},
    });
}

// ShowTrayNotifier needs its first two arguments: without either it returns -1 and the host is not
// called. A missing third one is passed as 0. MainMenuShow(true) also arrives as 0, because a Lua
// boolean does not convert to a number.
TEST_F(WindowFunctionsTest, TrayMenuAndNotifier)
{
    RunCases({
        {"SetTrayIcon('tray.bmp')", "", "", "onSetTrayIcon tray.bmp"},
        // The main window ignores an empty name.
        {"SetTrayIcon()", "", "", "onSetTrayIcon "},
        {"print(ShowTrayNotifier('Bob', 'sip:1@example.com', 1))", "0", "",
         "onShowTrayNotifier Bob,sip:1@example.com,1"},
        {"print(ShowTrayNotifier('Bob', 'sip:1@example.com'))", "0", "",
         "onShowTrayNotifier Bob,sip:1@example.com,0"},
        {"print(ShowTrayNotifier('Bob'), math.type(ShowTrayNotifier()))", "-1\tinteger", "", ""},
        {"print(ShowTrayNotifier(nil, 'sip:1@example.com', 1))", "-1", "", ""},
        {"MainMenuShow(0) MainMenuShow(1) MainMenuShow(true)", "", "",
         "onMainMenuShow 0|onMainMenuShow 1|onMainMenuShow 0"},
    });
}

// The break does not stop the script at once: the second print still runs. CheckBreak goes from
// 0.0 to 1.0, and Sleep returns -1.0 in a broken run.
TEST_F(WindowFunctionsTest, ApplicationCloseRunsTheExitWhichBreaksTheRun)
{
    RunCases({
        {"print(CheckBreak()) ApplicationClose() print(CheckBreak(), Sleep(1000))", "0.0|1.0\t-1.0",
         "", "onApplicationClose"},
    });
}

TEST_F(WindowFunctionsTest, UpdateSettingsPassesTheMergeResultOn)
{
    for (int result : {0, 1, 2}) {
        // Kept in a variable because the case below holds only a pointer to its characters, which
        // must stay valid until RunCases returns.
        const std::string printed = std::to_string(result) + "\tinteger";
        RunCases({
            {"print(UpdateSettings('{\"Scripts\":{}}'), math.type(UpdateSettings('x')))",
             printed.c_str(), "", "onUpdateSettings {\"Scripts\":{}}|onUpdateSettings x",
             [result](FakeScriptHost& h) { h.updateSettingsResult = result; }},
        });
    }
    // A missing argument and a table are treated alike: an error is logged, nothing is returned
    // and the host is not called. The script itself goes on, so the 0 is still printed.
    RunCases({
        {"print(select('#', UpdateSettings()))", "0", "Lua error: missing parameter (json)\n", ""},
        {"print(select('#', UpdateSettings({})))", "0", "Lua error: missing parameter (json)\n",
         ""},
    });
}

// PluginEnable returns -1 when the plugin is already in the wanted state, but the host is still
// called each time. That is why true, which arrives as 0, gives -1 for a plugin that was not
// enabled. Without a plugin name the host is not called.
TEST_F(WindowFunctionsTest, Plugins)
{
    RunCases({
        // The plugin's own answer is not the script's.
        {"print(PluginSendMessageText('p.so', 'hi'), math.type(PluginSendMessageText('p.so', 1)))",
         "0\tinteger", "", "onPluginSendMessageText p.so,hi|onPluginSendMessageText p.so,1"},
        {"print(PluginSendMessageText('p.so'), PluginSendMessageText(nil, 'x'))", "-1\t-1", "", ""},
        {"print(PluginEnable('p.so', 1), PluginEnable('p.so', 1))", "0\t-1", "",
         "onPluginEnable p.so,1|onPluginEnable p.so,1"},
        {"print(PluginEnable('p.so', 1), PluginEnable('p.so', 0), PluginEnable('p.so', 0))",
         "0\t0\t-1", "", "onPluginEnable p.so,1|onPluginEnable p.so,0|onPluginEnable p.so,0"},
        {"print(PluginEnable('p.so', true))", "-1", "", "onPluginEnable p.so,0"},
        {"print(PluginEnable(), math.type(PluginEnable()))", "-1\tinteger", "", ""},
    });
}

// A run without a host: every function that needs the window says it is
// not available and returns nothing.
TEST_F(WindowFunctionsTest, WithoutAHostNothingIsAvailable)
{
    // Each row is a function name and the Lua text of its arguments. The arguments are filled in
    // where a function takes them, so that the absent host is the reason for the error.
    const char* const calls[][2] = {
        {"Call", "'1'"},
        {"Hangup", ""},
        {"Answer", ""},
        {"GetDial", ""},
        {"SetDial", "'1'"},
        {"SwitchAudioSource", "'a', 'b'"},
        {"SendDtmf", "'1'"},
        {"BlindTransfer", "'1'"},
        {"GetCallState", ""},
        {"GetRecorderState", "3"},
        {"IsCallIncoming", ""},
        {"GetCallPeer", ""},
        {"GetCallInitialRxInvite", ""},
        {"GetCallCodecName", ""},
        {"GetContactName", "'1'"},
        {"GetStreamingState", ""},
        {"GetAudioErrorCount", ""},
        {"GetInitialCallTarget", ""},
        {"SetInitialCallTarget", "'1'"},
        {"SetCallTarget", "'1'"},
        {"SetTrayIcon", "'a.bmp'"},
        {"GetRegistrationState", ""},
        {"SetButtonCaption", "1, 'a'"},
        {"SetButtonCaption2", "1, 'a'"},
        {"SetButtonDown", "1, 1"},
        {"GetButtonDown", "1"},
        {"SetButtonImage", "1, 'a'"},
        {"PluginSendMessageText", "'p', 't'"},
        {"PluginEnable", "'p', 1"},
        {"GetRecordFile", ""},
        {"GetBlfState", "0"},
        {"RecordStart", "'f', 1, 0"},
        {"GetRecordingState", ""},
        {"GetRxDtmf", ""},
        {"ShowTrayNotifier", "'d', 'u', 1"},
        {"GetUserName", ""},
        {"ProgrammableButtonClick", "1"},
        {"UpdateSettings", "'{}'"},
        {"GetButtonType", "1"},
        {"GetButtonNumber", "1"},
        {"MainMenuShow", "1"},
        {"ApplicationClose", ""},
    };
    ASSERT_EQ(std::size(calls), 42u);
    // What a run without a window prints goes nowhere: the results come
    // out in a message box.
    runHost = nullptr;
    for (const auto& c : calls) {
        dialogs.boxes.clear();
        logged.clear();
        // For GetDial this builds print('lost') ShowMessage(type(GetDial) .. '\t' .. select('#',
        // GetDial())). The type shows that the function still exists, and the count that it
        // returned nothing.
        Run(std::string("print('lost') ShowMessage(type(") + c[0] + ") .. '\\t' .. select('#', " +
            c[0] + "(" + c[1] + ")))");
        ASSERT_EQ(dialogs.boxes.size(), 1u) << c[0];
        EXPECT_EQ(dialogs.boxes[0].text, "function\t0") << c[0];
        EXPECT_EQ(logged, std::string("Lua error: ") + c[0] + " is not available\n") << c[0];
    }
    EXPECT_TRUE(output.empty());
    EXPECT_TRUE(host.got.empty());
}

} // namespace
