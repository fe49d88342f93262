/*
 * Checks History through its public calls: records go in by AddEntry or by Read from a JSON file,
 * and the tests then look at the entries list, the bytes that Write leaves on disk, the log and
 * the count of notifications. The HistoryFile fixture gives each test a temporary path, a History
 * set to that path and an observer already watching it. Names() supplies the contact lookup that
 * Read takes and that History keeps for later adds. Tables of cases drive the tests of malformed
 * files, of flag values and of what makes two records the same call.
 */
#include "config/Log.h"
#include "contacts/History.h"
#include "tests/support/CountingObserver.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>

namespace {

// The expected files lie in the source tree, so tests may read them here but write only to the
// temporary path.
const std::string kData = std::string(VORN_TEST_SOURCE_DIR) + "/contacts/data/";

// The date and time are fixed, so two results with the same uri and msec count as the same call
// and AddEntry keeps only the later one. Vary one of them when both must stay in the list.
History::Entry Call(const AnsiString& uri, int16_t msec = 0)
{
    History::Entry e;
    e.uri = uri;
    e.timestamp.year = 2024;
    e.timestamp.month = 3;
    e.timestamp.day = 7;
    e.timestamp.hour = 14;
    e.timestamp.min = 5;
    e.timestamp.sec = 9;
    e.timestamp.msec = msec;
    return e;
}

// The call of the documented example: outgoing to 201, 62 s, PCMA.
History::Entry ExampleCall()
{
    // These values have to match history_one_call.json byte for byte once written; change them and
    // that file together.
    History::Entry e = Call("201", 120);
    e.time = 62;
    e.codecName = "PCMA";
    return e;
}

class HistoryFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        path = tmp.file("vorn_history.json");
        history.SetFilename(path);
        observer.Watch(history);
    }

    // The returned function refers to the fixture's map and does not copy it, so a change to names
    // shows at the next lookup. History holds on to the function after Read, which makes the map's
    // lifetime matter. An unknown uri gives an empty name.
    History::Lookup Names()
    {
        return [this](const AnsiString& uri) {
            const auto it = names.find(uri);
            return it == names.end() ? AnsiString() : it->second;
        };
    }

    // Members are destroyed in reverse order: the observer goes before the history it watches, and
    // the temporary folder goes last.
    TempDir tmp;
    std::string path;
    History history;
    CountingObserver observer;
    std::map<AnsiString, AnsiString> names;
};

TEST_F(HistoryFile, GoldenFiles)
{
    // AddEntry changes the entry it is given (it resets the contact names), so it needs a named
    // variable and not the temporary that ExampleCall returns.
    History::Entry call = ExampleCall();
    history.AddEntry(call);
    ASSERT_EQ(history.Write(), 0);
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(kData + "history_one_call.json"));

    history.Clear();
    ASSERT_EQ(history.Write(), 0);
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(kData + "history_empty.json"));

    // From here on the history points at the source tree, so no Write may follow: it would replace
    // the expected files.
    history.SetFilename(kData + "history_one_call.json");
    EXPECT_EQ(history.Read(Names()), 0);
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_EQ(history.entries[0], ExampleCall());
    history.SetFilename(kData + "history_empty.json");
    EXPECT_EQ(history.Read(Names()), 0);
    EXPECT_TRUE(history.entries.empty());
}

TEST_F(HistoryFile, EveryFieldAndRawBytesRoundTrip)
{
    History::Entry e = Call("sip:Zo\xC3\xAB@pbx", 999);
    // Not a real date on purpose: the parts of a time stamp are limited by their 16 bits, not by
    // the calendar, so -1 and 32767 must both come back unchanged.
    e.timestamp.year = -1;
    e.timestamp.month = 32767;
    // A lone E9 byte is not valid UTF-8. It must still reach the file as it is, with only the
    // quotes escaped.
    e.peerName = "\xE9t\xE9 \"q\"";
    e.paiUri = "sip:1@pai";
    e.paiPeerName = "Zo\xC3\xAB";
    e.incoming = true;
    e.time = 2147483647;
    e.codecName = "opus/48000/2";
    history.AddEntry(e);
    ASSERT_EQ(history.Write(), 0);
    const std::string written = ReadFileBytes(path);
    EXPECT_NE(written.find("\"peerName\" : \"\xE9t\xE9 \\\"q\\\"\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"paiPeerName\" : \"Zo\xC3\xAB\""), std::string::npos) << written;

    History other;
    other.SetFilename(path);
    EXPECT_EQ(other.Read(nullptr), 0);
    ASSERT_EQ(other.entries.size(), 1u);
    EXPECT_EQ(other.entries[0], e);
}

// Nesting deeper than the JSON reader takes, which it reports by throwing.
const std::string kDeep =
    "{\"CallHistory\":" + std::string(5000, '[') + std::string(5000, ']') + "}";

struct ReadCase
{
    const char* name;
    const char* content; // nullptr: no file
    // 0 when all was taken, 1 when the JSON parsed but some or all of it did not fit, 2 when there
    // was no file or it did not parse.
    int result;
    bool replaced;  // the list is replaced and observers told
    size_t entries; // when replaced
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter, in place
// of a dump of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// HistoryFile already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HistoryRead : public HistoryFile, public ::testing::WithParamInterface<ReadCase>
{
};

// A read that finds calls replaces the list and notifies, also when some of
// them did not read; one that finds none leaves the list alone.
TEST_P(HistoryRead, ResultListAndNotification)
{
    const ReadCase& c = GetParam();
    if (c.content) {
        ASSERT_TRUE(WriteFileBytes(path, c.content));
    }
    History::Entry before = Call("before");
    history.AddEntry(before);
    // The add above has notified once. Without the reset the replaced cases would count 2 and the
    // others 1.
    observer.reset();

    EXPECT_EQ(history.Read(Names()), c.result);
    if (c.replaced) {
        EXPECT_EQ(history.entries.size(), c.entries);
        // Fatal on a mismatch, because the next line indexes the first subject.
        ASSERT_EQ(observer.count(), 1u);
        EXPECT_EQ(observer.subjects[0], &history);
    } else {
        ASSERT_EQ(history.entries.size(), 1u);
        EXPECT_EQ(history.entries[0].uri, "before");
        EXPECT_EQ(observer.count(), 0u);
    }
}

// The table holds a pointer into kDeep, so kDeep must stay defined above it: within one source
// file, initialization runs in order of definition. Note that a null element reads as a call with
// defaults, and that an array whose only call is bad still replaces the list, leaving it with 0
// entries.
const ReadCase kReadCases[] = {
    {"MissingFile", nullptr, 2, false, 0},
    {"EmptyFile", "", 2, false, 0},
    {"NotJson", "{\"CallHistory\" : [", 2, false, 0},
    {"TooDeep", kDeep.c_str(), 2, false, 0},
    {"NoCallHistoryMember", "{}", 0, true, 0},
    {"CallHistoryNull", "{\"CallHistory\" : null}", 0, true, 0},
    {"EmptyArray", "{\"CallHistory\" : []}", 0, true, 0},
    {"Comments", "/* calls */ {\"CallHistory\" : [{\"uri\" : \"1\"}, {}]} // end", 0, true, 2},
    {"NullElement", "{\"CallHistory\" : [null]}", 0, true, 1},
    // A call that does not read is skipped; the others are kept.
    {"NumberForText", "{\"CallHistory\" : [{\"uri\" : \"1\"}, {\"uri\" : 5}]}", 1, true, 1},
    {"TextForNumber", "{\"CallHistory\" : [{\"time\" : \"62\"}]}", 1, true, 0},
    {"NumberForTimestamp", "{\"CallHistory\" : [{\"timestamp\" : 5}]}", 1, true, 0},
    {"TextInTimestamp", "{\"CallHistory\" : [{\"timestamp\" : {\"year\" : \"2024\"}}]}", 1, true,
     0},
    {"TimestampPartBeyond16Bits", "{\"CallHistory\" : [{\"timestamp\" : {\"year\" : 70000}}]}", 1,
     true, 0},
    {"ElementNotObject", "{\"CallHistory\" : [{\"uri\" : \"1\"}, 7]}", 1, true, 1},
    // A document of another shape holds no calls at all.
    {"CallHistoryObject", "{\"CallHistory\" : {\"uri\" : \"1\"}}", 1, false, 0},
    {"RootArray", "[]", 1, false, 0},
    {"RootNumber", "5", 1, false, 0},
};

// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.name);
                         });

// One call whose member does not read, between two good ones: that call is
// skipped with a log line naming the member, the two others are kept, and
// the file as it was is kept aside before the next write replaces it.
TEST_F(HistoryFile, CallThatDoesNotReadIsSkippedAndLoggedTheOthersKept)
{
    const struct
    {
        const char* name;
        const char* member; // in the middle call, beside "uri" : "200"
        // The member as the log names it. A part of the time stamp is given with its parent, so an
        // hour of 40000, above the 32767 that fits, is logged as timestamp.hour.
        const char* key;
    } cases[] = {
        {"text where a number belongs", "\"time\" : \"62\"", "time"},
        {"object where text belongs", "\"paiUri\" : {}", "paiUri"},
        {"number where text belongs", "\"codecName\" : 8", "codecName"},
        {"array where the time stamp's object belongs", "\"timestamp\" : [2024, 3]", "timestamp"},
        {"time part out of range", "\"timestamp\" : {\"year\" : 2024, \"hour\" : 40000}",
         "timestamp.hour"},
        {"time part of the wrong type", "\"timestamp\" : {\"min\" : \"5\"}", "timestamp.min"},
    };
    std::string logged;
    CLog::Instance()->callbackLog = [&logged](const char* text) { logged += text; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        // The bad call is the second of three, hence CallHistory[1] in the log: the index is the
        // position in the file, counted from 0.
        const std::string bytes =
            std::string("{\"CallHistory\" : [{\"uri\" : \"100\", \"time\" : 5}, ") +
            "{\"uri\" : \"200\", " + c.member + "}, " +
            "{\"uri\" : \"300\", \"incoming\" : true}]}";
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        // Removes the copy left by the previous case, so one found below was made by this case's
        // write.
        std::remove((path + ".bak").c_str());
        History read;
        read.SetFilename(path);
        EXPECT_EQ(read.Read(nullptr), 1);
        ASSERT_EQ(read.entries.size(), 2u);
        EXPECT_EQ(read.entries[0].uri, "100");
        EXPECT_EQ(read.entries[0].time, 5);
        EXPECT_EQ(read.entries[1].uri, "300");
        EXPECT_TRUE(read.entries[1].incoming);
        EXPECT_NE(logged.find(path), std::string::npos) << logged;
        EXPECT_NE(logged.find(std::string("CallHistory[1] skipped (") + c.key + ":"),
                  std::string::npos)
            << logged;

        EXPECT_EQ(read.Write(), 0);
        EXPECT_EQ(ReadFileBytes(path + ".bak"), bytes);
        // The rewritten file holds just the two good calls and so reads with 0; the skipped one
        // survives only in the .bak copy.
        History back;
        back.SetFilename(path);
        EXPECT_EQ(back.Read(nullptr), 0);
        EXPECT_EQ(back.entries.size(), 2u);
    }
    // The callback refers to the local string, so it must be gone before that string is.
    CLog::Instance()->callbackLog = nullptr;
}

TEST_F(HistoryFile, MissingKeysGiveDefaults)
{
    ASSERT_TRUE(WriteFileBytes(path,
                               "{\"CallHistory\":[{\"uri\":\"5\"},{\"timestamp\":{\"year\":2020}},"
                               "{\"incoming\":true,\"time\":3}]}"));
    ASSERT_EQ(history.Read(Names()), 0);
    ASSERT_EQ(history.entries.size(), 3u);
    // Keys that are absent leave the values of a default-constructed Entry, also inside a time
    // stamp that has only its year.
    History::Entry first;
    first.uri = "5";
    EXPECT_EQ(history.entries[0], first);
    History::Entry second;
    second.timestamp.year = 2020;
    EXPECT_EQ(history.entries[1], second);
    EXPECT_TRUE(history.entries[2].incoming);
    EXPECT_EQ(history.entries[2].time, 3);
}

// The direction takes any value, as the other flags of the program's files.
TEST_F(HistoryFile, DirectionFromAnyValue)
{
    struct Case
    {
        const char* value;
        bool incoming;
    };
    // Numbers count as true when not zero, and text, arrays and objects when not empty. What they
    // contain is not looked at: "no" and [0] are both true.
    const Case cases[] = {
        {"true", true}, {"false", false}, {"null", false}, {"0", false},
        {"2", true},    {"-0.5", true},   {"\"\"", false}, {"\"no\"", true},
        {"[]", false},  {"[0]", true},    {"{}", false},   {"{\"a\":0}", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(path, std::string("{\"CallHistory\":[{\"incoming\":") + c.value +
                                             "}]}"));
        ASSERT_EQ(history.Read(Names()), 0) << c.value;
        ASSERT_EQ(history.entries.size(), 1u);
        EXPECT_EQ(history.entries[0].incoming, c.incoming) << c.value;
    }
}

TEST_F(HistoryFile, KeepsTheFirstThousandInFileOrder)
{
    std::string text = "{\"CallHistory\":[";
    for (int i = 0; i < 1500; ++i)
        text += (i ? "," : "") + std::string("{\"uri\":\"") + std::to_string(i) + "\"}";
    // Past the first thousand nothing is looked at.
    text += ",{\"uri\":5}]}";
    ASSERT_TRUE(WriteFileBytes(path, text));
    // The last call has a number as its uri, which would give 1 if it were read. The 0 shows that
    // reading stopped at the limit.
    ASSERT_EQ(history.Read(Names()), 0);
    ASSERT_EQ(history.entries.size(), 1000u);
    for (size_t i = 0; i < history.entries.size(); ++i)
        ASSERT_EQ(history.entries[i].uri, std::to_string(i));
}

TEST_F(HistoryFile, ContactNamesLookedUpNeverStored)
{
    names = {{"201", "Alice"}, {"sip:9@pai", "Pai Person"}};
    History::Entry e = Call("201");
    e.paiUri = "sip:9@pai";
    e.contactName = "stale";
    e.paiContactName = "stale";
    History::Entry unknown = Call("777", 1);
    unknown.contactName = "stale";

    // Without a read there is no lookup: names become empty.
    history.AddEntry(e);
    // The stale name is cleared in the caller's entry too, not just in the stored one.
    EXPECT_EQ(e.contactName, "");
    EXPECT_EQ(e.paiContactName, "");

    ASSERT_EQ(history.Read(Names()), 2); // no file yet: the lookup is kept all the same
    // The failed read left the first record in the list. This is the same call, so it replaces
    // that record, and with the unknown one the list has 2 entries, not 3.
    history.AddEntry(e);
    history.AddEntry(unknown);
    ASSERT_EQ(history.entries.size(), 2u);
    EXPECT_EQ(history.entries[1].contactName, "Alice");
    EXPECT_EQ(history.entries[1].paiContactName, "Pai Person");
    EXPECT_EQ(history.entries[0].contactName, "");
    ASSERT_EQ(history.Write(), 0);
    const std::string written = ReadFileBytes(path);
    // Without its first letter the text matches both contactName and paiContactName.
    EXPECT_EQ(written.find("ontactName"), std::string::npos);
    EXPECT_EQ(written.find("Alice"), std::string::npos);

    // A contact renamed since shows its new name at the next read.
    names["201"] = "Alice Smith";
    ASSERT_EQ(history.Read(Names()), 0);
    EXPECT_EQ(history.entries[1].contactName, "Alice Smith");
    EXPECT_EQ(history.entries[0].contactName, "");
}

TEST_F(HistoryFile, AddRemovesOneEarlierRecordOfTheSameCall)
{
    struct Case
    {
        const char* name;
        std::function<void(History::Entry&)> change;
        bool sameCall;
    };
    // A call is identified by uri, paiUri, direction and every part of the time stamp. Names,
    // duration and codec may differ, and the uri is compared with regard to case.
    const Case cases[] = {
        {"identical", [](History::Entry&) {}, true},
        {"peer name", [](History::Entry& e) { e.peerName = "other"; }, true},
        {"pai name", [](History::Entry& e) { e.paiPeerName = "other"; }, true},
        {"duration", [](History::Entry& e) { e.time = 99; }, true},
        {"codec", [](History::Entry& e) { e.codecName = "PCMU"; }, true},
        {"uri", [](History::Entry& e) { e.uri = "202"; }, false},
        {"uri case", [](History::Entry& e) { e.uri = "sip:A@b"; }, false},
        {"pai uri", [](History::Entry& e) { e.paiUri = "sip:1@x"; }, false},
        {"direction", [](History::Entry& e) { e.incoming = true; }, false},
        {"year", [](History::Entry& e) { ++e.timestamp.year; }, false},
        {"month", [](History::Entry& e) { ++e.timestamp.month; }, false},
        {"day", [](History::Entry& e) { ++e.timestamp.day; }, false},
        {"hour", [](History::Entry& e) { ++e.timestamp.hour; }, false},
        {"min", [](History::Entry& e) { ++e.timestamp.min; }, false},
        {"sec", [](History::Entry& e) { ++e.timestamp.sec; }, false},
        {"msec", [](History::Entry& e) { ++e.timestamp.msec; }, false},
    };
    for (const Case& c : cases) {
        History h;
        History::Entry first = Call("sip:a@b");
        // Keeps the earlier record away from the front, so the search must go past the newest one.
        // The list ends as again, other or as again, other, first; "other" is at index 1 either
        // way.
        History::Entry between = Call("other");
        History::Entry again = first;
        c.change(again);
        h.AddEntry(first);
        h.AddEntry(between);
        h.AddEntry(again);
        ASSERT_EQ(h.entries.size(), c.sameCall ? 2u : 3u) << c.name;
        EXPECT_EQ(h.entries.front(), again) << c.name;
        EXPECT_EQ(h.entries[1].uri, "other") << c.name;
    }
}

TEST_F(HistoryFile, AddRemovesAtMostOneNewestFirst)
{
    // A file may hold the same call twice; adding it once more removes one.
    ASSERT_TRUE(WriteFileBytes(
        path, "{\"CallHistory\":[{\"uri\":\"1\",\"time\":1},{\"uri\":\"1\",\"time\":2}]}"));
    ASSERT_EQ(history.Read(Names()), 0);
    // The records in the file have no time stamp, so a default entry with the same uri is the same
    // call. The search starts at the front: time 1 is removed, which leaves 3 and 2.
    History::Entry e;
    e.uri = "1";
    e.time = 3;
    history.AddEntry(e);
    ASSERT_EQ(history.entries.size(), 2u);
    EXPECT_EQ(history.entries[0].time, 3);
    EXPECT_EQ(history.entries[1].time, 2);
}

TEST_F(HistoryFile, AtMostAThousandNewestFirst)
{
    for (int i = 0; i < 1001; ++i) {
        History::Entry e = Call(std::to_string(i));
        history.AddEntry(e);
    }
    ASSERT_EQ(history.entries.size(), 1000u);
    EXPECT_EQ(history.entries.front().uri, "1000");
    EXPECT_EQ(history.entries.back().uri, "1");
    // Adding the 1001st call drops the oldest, uri "0", without a notification of its own.
    EXPECT_EQ(observer.count(), 1001u);
}

TEST_F(HistoryFile, NotificationsOfAddAndClearOnly)
{
    // Setting the name while the observer watches must not notify, or the count below would be 2.
    history.SetFilename(path);
    History::Entry e = Call("1");
    history.AddEntry(e);
    EXPECT_EQ(observer.count(), 1u);
    ASSERT_EQ(history.Write(), 0);
    EXPECT_EQ(observer.count(), 1u);
    const std::string written = ReadFileBytes(path);

    history.Clear();
    EXPECT_TRUE(history.entries.empty());
    EXPECT_EQ(observer.count(), 2u);
    EXPECT_EQ(observer.subjects[1], &history);
    EXPECT_EQ(ReadFileBytes(path), written); // clearing leaves the file alone
}

} // namespace
