/*
 * Checks the script functions that control a call, read its record and change its targets. Most
 * tests are tables for RunCases, where a setup shapes the fake host's call record before the
 * script runs and the row states the printed text, the log and what the host was given. The target
 * test drives the host by hand instead, because it also looks at the record after the script and
 * needs it to last over several runs.
 */
#include "tests/scripting/ScriptRunFixture.h"

#include <gtest/gtest.h>

namespace {

using CallFunctionsTest = HostFunctionsTest;

// Makes the record an outgoing call whose shown address and initial target start out equal, so a
// test that changes one can see whether the other followed.
void Outgoing(FakeScriptHost& h, const char* target)
{
    h.call.incoming = false;
    h.call.uri = target;
    h.call.initialTarget = target;
}

TEST_F(CallFunctionsTest, CallControlHandsItsArgumentsToTheMainWindow)
{
    // Of several arguments the last one counts, so Call('a', 'b') dials b. A missing argument or a
    // table is logged and the host is given nothing, but empty text is a valid value, as
    // SetDial('') shows. SwitchAudioSource looks at mod before dev: with both missing, only mod is
    // reported.
    RunCases({
        {"Call('456')", "", "", "onCall 456"},
        {"Call(456)", "", "", "onCall 456"},
        {"Call('a', 'b')", "", "", "onCall b"},
        {"Call()", "", "Lua error: str == NULL\n", ""},
        {"Call({})", "", "Lua error: str == NULL\n", ""},
        {"Hangup() Answer()", "", "", "onHangup|onAnswer"},
        {"print(GetDial())", "typed", "", ""},
        {"print(GetDial())", "", "", "", [](FakeScriptHost& h) { h.dial = ""; }},
        {"SetDial('123')", "", "", "onSetDial 123"},
        {"SetDial('')", "", "", "onSetDial "},
        {"SetDial()", "", "Lua error: str == NULL\n", ""},
        {"SwitchAudioSource('aufile', 'music.wav')", "", "",
         "onSwitchAudioSource aufile,music.wav"},
        {"SwitchAudioSource('nullaudio', '')", "", "", "onSwitchAudioSource nullaudio,"},
        {"SwitchAudioSource()", "", "Lua error: mod == NULL\n", ""},
        {"SwitchAudioSource('aufile')", "", "Lua error: dev == NULL\n", ""},
        {"SwitchAudioSource(nil, 'x')", "", "Lua error: mod == NULL\n", ""},
        // The main window dials what a dial pad has and skips the rest.
        {"SendDtmf('12a#x')", "", "", "onSendDtmf 12a#x"},
        {"SendDtmf(5)", "", "", "onSendDtmf 5"},
        {"SendDtmf()", "", "Lua error: str == NULL\n", ""},
        {"BlindTransfer('789')", "", "", "onBlindTransfer 789"},
        {"BlindTransfer()", "", "Lua BlindTransfer error: str == NULL\n", ""},
    });
}

TEST_F(CallFunctionsTest, RecordStartPassesTheMainWindowsResultOn)
{
    // Both calls inside print are evaluated, so each row expects two entries from the host. The
    // second call shows the conversions: '1' becomes 1 and true becomes 0.
    for (int result : {0, -1, -2}) {
        RunCases({
            {"print(RecordStart('rec.wav', 2, 1), math.type(RecordStart('x', '1', true)))",
             result == 0    ? "0\tinteger"
             : result == -1 ? "-1\tinteger"
                            : "-2\tinteger",
             "", "onRecordStart rec.wav,2,1|onRecordStart x,1,0",
             [result](FakeScriptHost& h) { h.recordStartResult = result; }},
        });
    }
    // No argument is required: the name becomes empty text and both numbers become 0, with nothing
    // logged.
    RunCases({{"print(RecordStart())", "0", "", "onRecordStart ,0,0"}});
}

TEST_F(CallFunctionsTest, ReceivedKeysComeOutOneAtATime)
{
    // Each call removes one key, and an empty store gives empty text. The length operator in the
    // last row proves that the result is a string, since # on nil would raise a Lua error.
    RunCases({
        {"print(GetRxDtmf()) print(GetRxDtmf())", "5|", "", "",
         [](FakeScriptHost& h) { h.call.dtmfRx = {'5'}; }},
        {"print(GetRxDtmf(), GetRxDtmf(), GetRxDtmf())", "1\t#\t", "", "",
         [](FakeScriptHost& h) {
             // Keys leave in the order they came in: 1, then #, then empty text for the third
             // call.
             h.call.dtmfRx = {'1', '#'};
         }},
        {"print(#GetRxDtmf())", "0", "", ""},
    });
}

TEST_F(CallFunctionsTest, ContactNames)
{
    // The book is keyed by text, so the number 1234 has to be turned into "1234" to find Alice. An
    // unknown number gives empty text without a log line; a missing one gives no result and is
    // logged.
    auto book = [](FakeScriptHost& h) { h.contactNames["1234"] = "Alice"; };
    RunCases({
        {"print(GetContactName('1234'))", "Alice", "", "", book},
        {"print(GetContactName(1234))", "Alice", "", "", book},
        {"print(GetContactName('999'))", "", "", "", book},
        {"print(select('#', GetContactName()))", "0", "Lua GetContactName error: number == NULL\n",
         "", book},
    });
}

TEST_F(CallFunctionsTest, CallRecordReaders)
{
    auto incoming = [](FakeScriptHost& h) {
        h.call.incoming = true;
        h.call.uri = "sip:1234@example.com";
        // Holds real line ends. The script compares against the same text inside Lua, where its
        // \r\n escapes become the same bytes, and prints only true.
        h.call.initialRxInvite = "INVITE sip:me@example.com SIP/2.0\r\nVia: x\r\n\r\n";
        h.call.state = 1;
        h.call.codecName = "PCMA";
    };
    RunCases({
        // The record always exists: idle is state 0, not nil.
        {"print(GetCallState(), math.type(GetCallState()))", "0\tinteger", "", ""},
        {"print(GetCallState(), IsCallIncoming(), math.type(IsCallIncoming()))", "6\t0\tinteger",
         "", "", [](FakeScriptHost& h) { h.call.state = 6; }},
        {"print(IsCallIncoming(), GetCallPeer(), GetCallCodecName())", "1\t1234\tPCMA", "", "",
         incoming},
        {"print(GetCallInitialRxInvite() == 'INVITE sip:me@example.com SIP/2.0\\r\\nVia: "
         "x\\r\\n\\r\\n')",
         "true", "", "", incoming},
        {"print(GetCallPeer())", "1234", "", "", [](FakeScriptHost& h) { Outgoing(h, "1234"); }},
        {"print(GetCallPeer())", "sip:5@example.com", "", "",
         [](FakeScriptHost& h) { Outgoing(h, "sip:5@example.com"); }},
        {"print('[' .. GetCallInitialRxInvite() .. ']')", "[]", "", "",
         [](FakeScriptHost& h) { Outgoing(h, "1"); }},
        {"print(GetInitialCallTarget())", "1234", "", "",
         [](FakeScriptHost& h) { Outgoing(h, "1234"); }},
        {"print(GetRecordFile(), GetRecordingState(), math.type(GetRecordingState()))",
         "\t0\tinteger", "", ""},
        {"print(GetRecordFile(), GetRecordingState())", "/rec/a.wav\t1", "", "",
         [](FakeScriptHost& h) {
             // File and state are separate fields: a fresh record gives empty text and 0, this one
             // the path and 1.
             h.call.recordFile = "/rec/a.wav";
             h.call.recording = 1;
         }},
    });
}

TEST_F(CallFunctionsTest, WithoutACallRecordTheReadersReturnNothing)
{
    // Without a record the readers return no value at all and log nothing, while the two setters
    // log an error that names the function.
    auto noCall = [](FakeScriptHost& h) { h.haveCall = false; };
    for (const char* fn :
         {"GetCallState", "IsCallIncoming", "GetCallPeer", "GetCallInitialRxInvite",
          "GetCallCodecName", "GetInitialCallTarget", "GetRecordFile", "GetRecordingState"}) {
        // A Case keeps only a pointer to the script, so the built text stays in a local variable
        // while RunCases uses it.
        const std::string script = std::string("print(select('#', ") + fn + "()))";
        RunCases({{script.c_str(), "0", "", "", noCall}});
    }
    RunCases({
        {"SetInitialCallTarget('1')", "", "Lua error: no call for SetInitialCallTarget\n", "",
         noCall},
        {"SetCallTarget('1')", "", "Lua error: no call for SetCallTarget\n", "", noCall},
    });
}

TEST_F(CallFunctionsTest, SettingTheInitialTargetKeepsTheShownOne)
{
    // Resets the host once; the three runs below share its call record, each starting from what
    // the previous one left.
    host = FakeScriptHost();
    Outgoing(host, "123");
    RunWithHost("SetInitialCallTarget('456') print(GetInitialCallTarget(), GetCallPeer())");
    EXPECT_EQ(Printed(), "456\t123");
    EXPECT_EQ(host.call.initialTarget, "456");
    EXPECT_EQ(host.call.uri, "123");
    EXPECT_EQ(logged, "");

    // Printed() joins everything since the last clear, so the first run's text must go. The record
    // stays at 456 and 123, and SetCallTarget then moves both fields to 789.
    output.clear();
    RunWithHost("SetCallTarget(789) print(GetInitialCallTarget(), GetCallPeer())");
    EXPECT_EQ(Printed(), "789\t789");
    EXPECT_EQ(host.call.initialTarget, "789");
    EXPECT_EQ(host.call.uri, "789");

    // A missing argument and a table are both refused with a log line, and the targets keep 789.
    RunWithHost("SetInitialCallTarget() SetCallTarget({})");
    EXPECT_EQ(logged, "Lua error: str == NULL\nLua error: str == NULL\n");
    EXPECT_EQ(host.call.initialTarget, "789");
    EXPECT_EQ(host.call.uri, "789");
}

} // namespace
