/*
 * Writes small JSON files, has ReadFile load them and compares all 195 records with a second
 * collection changed by hand. Tables of ReadCase feed Check, which makes both collections anew, so
 * no case depends on another. The result is 0 for a file that parses and converts, 1 when a value
 * that cannot be converted stops the reading midway, and 2 when the file cannot be read or parsed.
 * After a 1 the members read so far stay stored, which makes the reading order part of what is
 * tested.
 */
#include "buttons/ProgrammableButtons.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Change = std::function<void(ProgrammableButtons&)>;

// A file whose "btnConf" array holds the given elements.
std::string FileOf(const std::string& elements)
{
    return "{\r\n  \"btnConf\" : [ " + elements + " ]\r\n}\r\n";
}

// A null "expect" says that the read must change no record at all, and "prepare" can be left out
// of a case because it has a default.
struct ReadCase
{
    const char* name;
    std::string file;
    int result;
    Change expect;       // applied to a new collection: what the read must give
    Change prepare = {}; // applied before the read, and to the expectation
};

// Reads the case's file into a fresh collection and compares every record
// with the expectation, so a read that touches anything else fails too.
void Check(const ReadCase& c)
{
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("vorn_buttons.json");
    ASSERT_TRUE(WriteFileBytes(path, c.file));
    ProgrammableButtons read;
    ProgrammableButtons expected;
    // Both sides get the same start values, so a member the read must leave alone still matches,
    // and one wrongly reset to its default shows up as a difference.
    if (c.prepare) {
        c.prepare(read);
        c.prepare(expected);
    }
    EXPECT_EQ(read.ReadFile(path), c.result);
    if (c.expect)
        c.expect(expected);
    // The loop indexes both collections by this size, so a wrong size has to stop the case first.
    ASSERT_EQ(read.btnConf.size(), 195u);
    for (size_t i = 0; i < read.btnConf.size(); ++i)
        EXPECT_TRUE(read.btnConf[i] == expected.btnConf[i]) << "record " << i;
}

// Out of range does not mean the same for each member: "marginTop" -1 is ignored with result 0,
// while "marginBottom" -1 and "pagingTxPtime" -1 stop the reading with 1. "backgroundColor"
// 4278190095 fails because it is past the largest signed 32-bit number, 2147483647. The
// "marginBottom" 0 case uses the fifth record, whose default is 200, so that storing 0 is a
// visible change.
TEST(ButtonsReadFile, NumberMembersAndTheirRanges)
{
    // "type" is cut to its low eight bits before its range is checked: 258 - 256 and -254 + 256
    // both give 2, while -1 becomes 255 and is ignored like 31. 4294967298 is 2^32 + 2 and does
    // not fit 32 bits, so it fails instead of becoming 2.
    const ReadCase cases[] = {
        {"type 258 is cut to 2", FileOf(R"({"type": 258})"), 0,
         [](auto& b) { b.btnConf[0].type = Button::BLF; }},
        {"type -254 is cut to 2", FileOf(R"({"type": -254})"), 0,
         [](auto& b) { b.btnConf[0].type = Button::BLF; }},
        {"type 31 is ignored", FileOf(R"({"type": 31})"), 0, nullptr},
        {"type -1 is ignored", FileOf(R"({"type": -1})"), 0, nullptr},
        {"type 256 is cut to 0", FileOf(R"({"type": 256})"), 0,
         [](auto& b) { b.btnConf[0].type = Button::DISABLED; }},
        {"type true is 1", FileOf(R"({"type": true})"), 0,
         [](auto& b) { b.btnConf[0].type = Button::SPEED_DIAL; }},
        {"type null is 0", FileOf(R"({"type": null})"), 0,
         [](auto& b) { b.btnConf[0].type = Button::DISABLED; }},
        {"type as text fails", FileOf(R"({"type": "2"})"), 1, nullptr},
        {"type past 32 bits fails", FileOf(R"({"type": 4294967298})"), 1, nullptr},
        {"captionLines 0 and 3 are ignored", FileOf(R"({"captionLines": 0}, {"captionLines": 3})"),
         0, nullptr},
        {"captionLines 2", FileOf(R"({"captionLines": 2})"), 0,
         [](auto& b) { b.btnConf[0].captionLines = 2; }},
        {"height 1001 is ignored", FileOf(R"({"height": 1001})"), 0, nullptr},
        {"height 1000", FileOf(R"({"height": 1000})"), 0,
         [](auto& b) { b.btnConf[0].height = 1000; }},
        {"height -1 is ignored", FileOf(R"({"height": -1})"), 0, nullptr},
        {"marginTop -1 is ignored", FileOf(R"({"marginTop": -1})"), 0, nullptr},
        {"marginTop 2000", FileOf(R"({"marginTop": 2000})"), 0,
         [](auto& b) { b.btnConf[0].marginTop = 2000; }},
        {"marginTop 2001 is ignored", FileOf(R"({"marginTop": 2001})"), 0, nullptr},
        {"marginBottom 2001 is ignored", FileOf(R"({"marginBottom": 2001})"), 0, nullptr},
        {"marginBottom 0", FileOf(R"({}, {}, {}, {}, {"marginBottom": 0})"), 0,
         [](auto& b) { b.btnConf[4].marginBottom = 0; }},
        // The members before it in reading order stay stored, those after do not.
        {"marginBottom -1 ends the reading",
         FileOf(R"({"backgroundColor": 255, "marginBottom": -1, "height": 40}, {"type": 1})"), 1,
         [](auto& b) { b.btnConf[0].height = 40; }},
        {"backgroundColor", FileOf(R"({"backgroundColor": 255})"), 0,
         [](auto& b) { b.btnConf[0].backgroundColor = 255; }},
        {"backgroundColor past 32 bits fails", FileOf(R"({"backgroundColor": 4278190095})"), 1,
         nullptr},
        {"blfActionDuringCall 258 is cut to 2", FileOf(R"({"blfActionDuringCall": 258})"), 0,
         [](auto& b) { b.btnConf[0].blfActionDuringCall = ButtonConf::BLF_IN_CALL_TRANSFER; }},
        {"blfActionDuringCall 1", FileOf(R"({"blfActionDuringCall": 1})"), 0,
         [](auto& b) { b.btnConf[0].blfActionDuringCall = ButtonConf::BLF_IN_CALL_DTMF; }},
        {"blfActionDuringCall 3 is ignored", FileOf(R"({"blfActionDuringCall": 3})"), 0, nullptr},
        {"pagingTxPtime taken as it is", FileOf(R"({"pagingTxPtime": 4000000000})"), 0,
         [](auto& b) { b.btnConf[0].pagingTxPtime = 4000000000u; }},
        {"pagingTxPtime -1 fails", FileOf(R"({"pagingTxPtime": -1})"), 1, nullptr},
        {"a fraction is cut", FileOf(R"({"height": 40.9})"), 0,
         [](auto& b) { b.btnConf[0].height = 40; }},
    };
    for (const ReadCase& c : cases)
        Check(c);
}

TEST(ButtonsReadFile, TextAndFlagMembers)
{
    // Keys match by exact case: "Caption" with a number is an unknown member and harmless, whereas
    // "caption" with a number stops the reading. An array is refused as text even if it holds a
    // single string.
    const ReadCase cases[] = {
        // Records before the failure and this record's members before
        // "caption" hold the file's values, wherever they stand in the text.
        {"caption 5 ends the reading",
         FileOf(
             R"({"caption": "first"}, {"caption2": "x", "caption": 5, "type": 13}, {"caption": "third"})"),
         1,
         [](auto& b) {
             b.btnConf[0].caption = "first";
             // "type" stands last in the object but is read before "caption", so 13 is stored.
             // "caption2" stands first but is read later and is lost, as is the whole third
             // record.
             b.btnConf[1].type = Button::PRESENCE;
         }},
        {"caption true is its text", FileOf(R"({"caption": true, "caption2": false})"), 0,
         [](auto& b) {
             b.btnConf[0].caption = "true";
             b.btnConf[0].caption2 = "false";
         }},
        {"caption null is empty", FileOf(R"({"caption": null})"), 0,
         [](auto& b) { b.btnConf[0].caption = ""; }},
        {"number as array fails", FileOf(R"({"number": ["1"]})"), 1, nullptr},
        {"script as object fails", FileOf(R"({"script": {}})"), 1, nullptr},
        {"noIcon from a text", FileOf(R"({}, {}, {"noIcon": "no"}, {"noIcon": ""})"), 0,
         [](auto& b) {
             b.btnConf[2].noIcon = true;
             // Record 3 has noIcon set by default, so a false is a visible change there. Text
             // counts as true when it is not empty, whatever it says, hence "no" gives true.
             b.btnConf[3].noIcon = false;
         }},
        {"noIcon from numbers", FileOf(R"({}, {}, {"noIcon": 2}, {"noIcon": 0.0})"), 0,
         [](auto& b) {
             b.btnConf[2].noIcon = true;
             b.btnConf[3].noIcon = false;
         }},
        {"noIcon from containers", FileOf(R"({}, {}, {"noIcon": [0]}, {"noIcon": {}})"), 0,
         [](auto& b) {
             b.btnConf[2].noIcon = true;
             // Containers go by their size: [0] has one element and is true, an empty object is
             // false.
             b.btnConf[3].noIcon = false;
         }},
        {"audio keys are read whatever the type",
         FileOf(
             R"({"type": 1, "audioTxMod": "alsa", "audioTxDev": "hw:1", "audioRxMod": "nullaudio", "audioRxDev": "d"})"),
         0,
         [](auto& b) {
             b.btnConf[0].type = Button::SPEED_DIAL;
             b.btnConf[0].audioTxMod = "alsa";
             b.btnConf[0].audioTxDev = "hw:1";
             b.btnConf[0].audioRxMod = "nullaudio";
             b.btnConf[0].audioRxDev = "d";
         }},
        {"unknown members are ignored", FileOf(R"({"colour": 5, "Caption": 7, "caption": "c"})"), 0,
         [](auto& b) { b.btnConf[0].caption = "c"; }},
    };
    for (const ReadCase& c : cases)
        Check(c);
}

TEST(ButtonsReadFile, Overrides)
{
    // These start numbers tell a missing key from an empty one: without "number" the "555" or
    // "444" stays, with an empty "number" it is wiped.
    const Change numbered = [](auto& b) {
        b.btnConf[0].blfOverrideEarly.number = "555";
        b.btnConf[0].blfOverrideIdle.number = "444";
    };
    const ReadCase cases[] = {
        {"only active changes", FileOf(R"({"blfOverrideEarly": {"active": true}})"), 0,
         [](auto& b) { b.btnConf[0].blfOverrideEarly.active = true; }, numbered},
        {"number of each override",
         FileOf(R"({"blfOverrideIdle": {"number": "1"}, "blfOverrideTerminated": {"number": "2"},
                    "blfOverrideEarly": {"number": "", "active": {}}, "blfOverrideConfirmed": {"active": "yes", "number": "4"}})"),
         0,
         [](auto& b) {
             b.btnConf[0].blfOverrideIdle.number = "1";
             b.btnConf[0].blfOverrideTerminated.number = "2";
             // Present but empty, so it replaces the prepared "555". The empty object given for
             // "active" counts as false, so no change of that flag is expected.
             b.btnConf[0].blfOverrideEarly.number = "";
             b.btnConf[0].blfOverrideConfirmed.active = true;
             b.btnConf[0].blfOverrideConfirmed.number = "4";
         },
         numbered},
        {"an override that is no object is ignored",
         FileOf(R"({"blfOverrideIdle": "9", "blfOverrideEarly": [true]})"), 0, nullptr, numbered},
        // The overrides come after "blfDtmfPrefixDuringCall" and before "arg1".
        {"a number of the wrong kind ends the reading",
         FileOf(
             R"({"arg1": "a", "blfDtmfPrefixDuringCall": "*", "blfOverrideIdle": {"active": true, "number": 5}})"),
         1,
         [](auto& b) {
             b.btnConf[0].blfDtmfPrefixDuringCall = "*";
             // Within an override "active" is read before "number", so the flag is stored although
             // the 5 then stops the reading. The number stays "444", and "arg1" is not reached
             // despite coming first in the text.
             b.btnConf[0].blfOverrideIdle.active = true;
         },
         numbered},
    };
    for (const ReadCase& c : cases)
        Check(c);
}

TEST(ButtonsReadFile, ShapesOfTheFile)
{
    // elements(2) gives {"caption": "b0"}, {"caption": "b1"}; the separator goes before each
    // object but the first, as JSON has no trailing comma.
    auto elements = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += std::string(i ? ", " : "") + "{\"caption\": \"b" + std::to_string(i) + "\"}";
        return text;
    };
    // Expects the captions that elements() writes. The inner lambda copies "count" because it runs
    // after captions() has returned, and the limit keeps captions(300) within the records: b194 is
    // the last one expected.
    auto captions = [](int count) {
        return [count](ProgrammableButtons& b) {
            for (int i = 0; i < count && i < 195; ++i)
                b.btnConf[i].caption = "b" + std::to_string(i);
        };
    };
    // A file that parses gives 0 even without a usable list, while text that breaks off, or no
    // text, gives 2. Skipped elements still use up their position: after four values that are no
    // objects, the caption "c" belongs to the fifth element and goes to record 4, not record 0.
    const ReadCase cases[] = {
        {"three objects change three records", FileOf(elements(3)), 0, captions(3)},
        {"past 195 objects are ignored", FileOf(elements(300)), 0, captions(300)},
        {"elements that are no objects are skipped",
         FileOf(R"(5, "x", null, [ {"caption": "no"} ], {"caption": "c"})"), 0,
         [](auto& b) { b.btnConf[4].caption = "c"; }},
        {"root null", "null", 0, nullptr},
        {"root array", R"([{"btnConf": [{"caption": "no"}]}])", 0, nullptr},
        {"no btnConf", R"({"other": 1})", 0, nullptr},
        {"btnConf object", R"({"btnConf": {"0": {"caption": "no"}}})", 0, nullptr},
        {"btnConf number", R"({"btnConf": 5})", 0, nullptr},
        {"comments are allowed", "// buttons\n{ /* list */ \"btnConf\": [{\"caption\": \"c\"}] }\n",
         0, [](auto& b) { b.btnConf[0].caption = "c"; }},
        {"LF line ends", "{\n\"btnConf\":\n[{\"number\": \"7\"}]\n}\n", 0,
         [](auto& b) { b.btnConf[0].number = "7"; }},
        {"not JSON", "{\"btnConf\": [", 2, nullptr},
        {"empty file", "", 2, nullptr},
    };
    for (const ReadCase& c : cases)
        Check(c);
}

TEST(ButtonsReadFile, MissingOrUnreadablePathGivesTwo)
{
    TempDir dir;
    ProgrammableButtons b;
    // One collection takes all the failing reads in turn, so the final comparison with this
    // untouched one covers each of them.
    const ProgrammableButtons fresh;
    EXPECT_EQ(b.ReadFile(dir.file("absent.json")), 2);
    EXPECT_EQ(b.ReadFile(dir.path()), 2);
    EXPECT_EQ(b.ReadFile(""), 2);
    // A FIFO under the name must not hang the start waiting for a writer.
    ASSERT_EQ(mkfifo(dir.file("fifo.json").c_str(), 0600), 0);
    EXPECT_EQ(b.ReadFile(dir.file("fifo.json")), 2);
    EXPECT_TRUE(b.btnConf == fresh.btnConf);
}

TEST(ProgrammableButtons, DefaultsOfTheFirstButtons)
{
    const ProgrammableButtons b;
    ASSERT_EQ(b.btnConf.size(), 195u);

    // Starts from the defaults of ButtonConf, so just the members that differ are set. Comparing
    // whole records also catches a preset that is not listed here.
    ButtonConf expected[5];
    expected[0].type = Button::REDIAL;
    expected[0].caption = "    Redial";
    expected[0].noIcon = true;
    expected[1].type = Button::DTMF;
    expected[1].caption = "    FLASH";
    expected[1].number = "R";
    expected[1].noIcon = true;
    expected[2].type = Button::HOLD;
    expected[2].caption = "Hold";
    expected[2].imgIdle = "hold.bmp";
    expected[3].type = Button::RE_REGISTER;
    expected[3].caption = " Re-register";
    expected[3].noIcon = true;
    expected[4].captionLines = 2;
    expected[4].caption = "Right click";
    expected[4].caption2 = "to edit btn";
    expected[4].noIcon = true;
    expected[4].marginBottom = 200;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(b.btnConf[i] == expected[i]) << "record " << i;
    for (size_t i = 5; i < b.btnConf.size(); ++i)
        EXPECT_TRUE(b.btnConf[i] == ButtonConf()) << "record " << i;
}

} // namespace
