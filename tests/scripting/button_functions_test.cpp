/*
 * Checks, with one-line scripts, how calls that change or read buttons and BLF states reach the
 * fake host and what comes back. RunCases gives each row a fresh host, lets the row's setup fill
 * it, runs the script and compares the printed text, the log and the texts the host was given.
 * Host state does not carry over between rows, so a row that needs buttons or subscriptions must
 * name its setup.
 */
#include "tests/scripting/ScriptRunFixture.h"

#include <gtest/gtest.h>

namespace {

using ButtonFunctionsTest = HostFunctionsTest;

TEST_F(ButtonFunctionsTest, ButtonLooksGoToTheMainWindow)
{
    // A missing text or a table arrives as empty text and a number as its digits:
    // SetButtonCaption(3) gives "3," and ('16', 7) gives "16,7". A missing id reads as 0, and the
    // flag 2 arrives as 1.
    RunCases({
        {"SetButtonCaption(3, 'Hi')", "", "", "onSetButtonCaption 3,Hi"},
        {"SetButtonCaption(3)", "", "", "onSetButtonCaption 3,"},
        {"SetButtonCaption('16', 7)", "", "", "onSetButtonCaption 16,7"},
        {"SetButtonCaption2(194, 'second')", "", "", "onSetButtonCaption2 194,second"},
        {"SetButtonCaption2(0, {})", "", "", "onSetButtonCaption2 0,"},
        {"SetButtonImage(16, 'a.bmp')", "", "", "onSetButtonImage 16,a.bmp"},
        {"SetButtonImage(16)", "", "", "onSetButtonImage 16,"},
        {"SetButtonDown(3, 1) SetButtonDown(3, 0)", "", "",
         "onSetButtonDown 3,1|onSetButtonDown 3,0"},
        // Flags are integers: the boolean true reads as 0.
        {"SetButtonDown(3, true)", "", "", "onSetButtonDown 3,0"},
        {"SetButtonDown(-1, 2)", "", "", "onSetButtonDown -1,1"},
        {"ProgrammableButtonClick(7)", "", "", "onProgrammableButtonClick 7"},
        {"ProgrammableButtonClick()", "", "", "onProgrammableButtonClick 0"},
    });
}

TEST_F(ButtonFunctionsTest, ButtonDownAndConfiguration)
{
    auto buttons = [](FakeScriptHost& h) {
        h.buttonsDown = {3};
        h.buttons[5].type = Button::BLF;
        h.buttons[5].number = "201";
        h.buttons[0].type = Button::DISABLED;
    };
    // select('#', ...) counts results, which tells no result from empty text: button 0 is
    // configured and returns an empty number, while ids 200 and -1 return nothing and log an
    // error.
    RunCases({
        {"print(GetButtonDown(3), GetButtonDown(4), math.type(GetButtonDown(3)))", "1\t0\tinteger",
         "", "", buttons},
        {"print(GetButtonType(5), math.type(GetButtonType(5)), GetButtonNumber(5))",
         "2\tinteger\t201", "", "", buttons},
        {"print(GetButtonType(0), '[' .. GetButtonNumber(0) .. ']')", "0\t[]", "", "", buttons},
        {"print(select('#', GetButtonType(200)))", "0",
         "Lua error: no button configuration for id = 200\n", "", buttons},
        {"print(select('#', GetButtonNumber(-1)))", "0",
         "Lua error: no button configuration for id = -1\n", "", buttons},
    });
}

TEST_F(ButtonFunctionsTest, BlfStateOfASubscription)
{
    // The script's index counts into this list from 0, so 0 and 1 are valid here, 2 and -1 are
    // not.
    auto subscribed = [](FakeScriptHost& h) {
        h.subscriptions = {{"sip:201@example.com", 1}, {"sip:202@example.com", -1}};
    };
    RunCases({
        // No subscriptions: the main window logs the index; the script gets
        // the empty text and -1.
        {"print(GetBlfState(0))", "\t-1", "OnGetBlfState: invalid contactId = 0\n", ""},
        {"print(math.type(select(2, GetBlfState(0))))", "integer",
         "OnGetBlfState: invalid contactId = 0\n", ""},
        {"print(GetBlfState(0))", "sip:201@example.com\t1", "", "", subscribed},
        // Before the first notification the state is -1.
        {"print(GetBlfState(1))", "sip:202@example.com\t-1", "", "", subscribed},
        {"print(GetBlfState(2))", "\t-1", "OnGetBlfState: invalid contactId = 2\n", "", subscribed},
        {"print(GetBlfState(-1))", "\t-1", "OnGetBlfState: invalid contactId = -1\n", "",
         subscribed},
    });
}

} // namespace
