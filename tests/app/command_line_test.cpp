// The command line's grammar: the "/vorn=" prefix in any case, the keyword
// after the first ":" compared with case before decoding, the last argument
// winning, the call target decoded and cleaned, and what never becomes a
// call or a button id.

#include "config/Settings.h"
#include "handover/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// Sends the arguments through BuildSlots and Parse, so each table case covers both the packing
// into fixed slots and the reading back. A program path goes in front because slot 0 belongs to
// it.
CommandLine parse(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::vector<std::string> all = {"/usr/bin/vorn"};
    all.insert(all.end(), args.begin(), args.end());
    // argv keeps pointers into the strings of all, so it is filled only once all has its final
    // size. Inserting later could move the strings and leave the pointers dangling; the loop takes
    // references for the same reason.
    for (std::string& a : all)
        argv.push_back(a.data());
    const std::vector<char> payload =
        CommandLine::BuildSlots(static_cast<int>(argv.size()), argv.data());
    CommandLine line;
    // Parse takes a number of slots, not bytes: one argument plus the program path gives two
    // slots.
    line.Parse(payload.data(), static_cast<int>(payload.size() / CommandLine::kSlotSize));
    return line;
}

struct ParseCase
{
    const char* name;
    std::vector<std::string> args;
    bool noSipPrefix;
    Action action;
    // Not cleared by a later keyword: "/vorn=123" followed by "/vorn=HANGUP" ends with HANGUP and
    // still the target "123".
    std::string target;
    // -1 when no argument set it. A negative number is stored but gives no action, so
    // "PROGRAMMABLE_BTN_-2" leaves -2 here with Action::NONE.
    int buttonId;
};

// Found by googletest through argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineParse : public ::testing::TestWithParam<ParseCase>
{
  protected:
    void TearDown() override { appSettings.Integration.DoNotUseSipPrefixForDirectIpCalls = false; }
};

TEST_P(CommandLineParse, GivesActionTargetAndButton)
{
    const ParseCase& c = GetParam();
    // appSettings is global and has to be set before parse() runs, as the same kind of SIP target
    // comes out with or without "sip:" depending on it. TearDown puts it back to false for the
    // tests that follow.
    appSettings.Integration.DoNotUseSipPrefixForDirectIpCalls = c.noSipPrefix;
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.target, c.target);
    EXPECT_EQ(line.buttonId, c.buttonId);
}

// 4294967311 is 2^32 + 15, so a conversion that wrapped in 32 bits would press button 15; the case
// expects no action instead. A rejected argument leaves the result of an earlier one as it was,
// which the KeepsEarlier and NulInSipTarget cases check.
const ParseCase kParseCases[] = {
    {"PrefixInAnyCase", {"/VORN=HANGUP"}, false, Action::HANGUP, "", -1},
    {"KeywordWithCase", {"/vorn=hangup"}, false, Action::NONE, "", -1},
    {"Answer", {"/vorn=ANSWER"}, false, Action::ANSWER, "", -1},
    {"Quit", {"/Vorn=APP_QUIT"}, false, Action::APP_QUIT, "", -1},
    {"UrlForm", {"/vorn=vorn:SHOWWINDOW"}, false, Action::SHOWWINDOW, "", -1},
    {"UrlFormCall", {"/vorn=vorn:123"}, false, Action::CALL, "123", -1},
    {"SipUriDecoded", {"/vorn=sip:100%2A2@host"}, false, Action::CALL, "sip:100*2@host", -1},
    {"SipUriCleanedWhenSwitchedOff", {"/vorn=sip:100%2A2"}, true, Action::CALL, "100*2", -1},
    {"PlusEncoded", {"/vorn=%2B491"}, false, Action::CALL, "+491", -1},
    {"Trimmed", {"/vorn=  555 \t"}, false, Action::CALL, "555", -1},
    {"Button", {"/vorn=PROGRAMMABLE_BTN_15"}, false, Action::PROGRAMMABLE_BTN, "", 15},
    {"ButtonNotANumber", {"/vorn=PROGRAMMABLE_BTN_x"}, false, Action::NONE, "", -1},
    {"ButtonBeyondAnInt", {"/vorn=PROGRAMMABLE_BTN_4294967311"}, false, Action::NONE, "", -1},
    {"ButtonBeyondAnIntKeepsEarlier",
     {"/vorn=PROGRAMMABLE_BTN_3", "/vorn=PROGRAMMABLE_BTN_99999999999"},
     false,
     Action::PROGRAMMABLE_BTN,
     "",
     3},
    {"ButtonNegative", {"/vorn=PROGRAMMABLE_BTN_-2"}, false, Action::NONE, "", -2},
    {"LastWins", {"/vorn=123", "/vorn=HANGUP"}, false, Action::HANGUP, "123", -1},
    {"EmptyTargetKeepsEarlierAction", {"/vorn=ANSWER", "/vorn=abc"}, false, Action::ANSWER, "", -1},
    {"OtherArgumentsIgnored",
     {"/profiledir=/tmp/x", "HANGUP", "/vornx=HANGUP"},
     false,
     Action::NONE,
     "",
     -1},
    {"CrLfInSipTargetDropped", {"/vorn=sip:1@h%0D%0AVia: evil"}, false, Action::NONE, "", -1},
    {"NulInSipTargetDropped", {"/vorn=ANSWER", "/vorn=sip:1%00@h"}, false, Action::ANSWER, "", -1},
    {"ControlCharacterCleanedAwayInNumber", {"/vorn=12%0A3"}, false, Action::CALL, "123", -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase
{
    std::string text;
    std::string decoded;
};

// A percent sign needs a hex digit right behind it to count. One digit is enough: "%2" gives the
// byte 2, and in "%2G" the G is consumed with it. "%zz1" and a percent sign at the end stay as
// typed, and "+" does not become a space.
TEST(CommandLineDecode, EscapesPlusAndStrayPercent)
{
    const DecodeCase cases[] = {
        {"%41%4a%4A", "AJJ"}, {"a+b", "a+b"},   {"%2", std::string(1, '\x02')},
        {"%", "%"},           {"%zz1", "%zz1"}, {"100%", "100%"},
        {"%2G", "\x02"},      {"%20x", " x"},   {"", ""},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(CommandLine::Decode(c.text), c.decoded) << c.text;
}

TEST(CommandLineSlots, ArgumentsAreCutTo255BytesAndEachSlotEndsInNul)
{
    std::string prog = "/usr/bin/vorn";
    std::string longArg = "/vorn=" + std::string(400, '7');
    char* argv[] = {prog.data(), longArg.data()};
    const std::vector<char> payload = CommandLine::BuildSlots(2, argv);
    ASSERT_EQ(payload.size(), 2 * CommandLine::kSlotSize);
    EXPECT_EQ(std::string(payload.data() + 256), longArg.substr(0, 255));
    EXPECT_EQ(payload[511], '\0');

    CommandLine line;
    line.Parse(payload.data(), 2);
    // The cut leaves 255 bytes, 6 of them the prefix "/vorn=", so 249 of the 400 sevens remain.
    EXPECT_EQ(line.target, std::string(249, '7'));
}

// The payload is filled with '5' to its last byte, so no NUL ends the second slot. Parse has to
// stop by itself after 255 bytes, or it would read past the end of the vector.
TEST(CommandLineSlots, SlotWithoutNulIsReadAsAtMost255Bytes)
{
    std::vector<char> payload(2 * CommandLine::kSlotSize, '5');
    const std::string prefix = "/vorn=";
    std::copy(prefix.begin(), prefix.end(), payload.begin() + 256);
    CommandLine line;
    line.Parse(payload.data(), 2);
    EXPECT_EQ(line.action, Action::CALL);
    EXPECT_EQ(line.target, std::string(255 - prefix.size(), '5'));
}

TEST(CommandLineSlots, ShowRequestIsTwoSlotsWithAnEmptyFirst)
{
    const std::vector<char> payload = CommandLine::BuildShowRequest();
    ASSERT_EQ(payload.size(), 2 * CommandLine::kSlotSize);
    EXPECT_EQ(payload[0], '\0');
    EXPECT_STREQ(payload.data() + 256, "/vorn=SHOWWINDOW");
    CommandLine line;
    line.Parse(payload.data(), 2);
    EXPECT_EQ(line.action, Action::SHOWWINDOW);
}

// The spaces around " /Tmp/A " are kept and the later "/b" loses. With a count of 2 the search
// sees just the program name and "/vorn=HANGUP", so the result is empty.
TEST(CommandLineProfileDir, FirstMatchInAnyCaseAsTyped)
{
    std::string a0 = "vorn", a1 = "/vorn=HANGUP", a2 = "/PROFILEDIR= /Tmp/A ",
                a3 = "/profiledir=/b";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data()};
    EXPECT_EQ(CommandLine::GetProfileDir(4, argv), " /Tmp/A ");
    EXPECT_EQ(CommandLine::GetProfileDir(2, argv), "");
}

} // namespace
