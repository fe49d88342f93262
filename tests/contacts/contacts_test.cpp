/*
 * Checks the contact list as a file, as a sorted list and as a look-up by number. ContactsFile
 * gives each test a fresh list whose file lies in a temporary directory and an observer that
 * counts notifications; ContactsRead runs one test body over many file contents on top of it. A
 * Read notifies once whether it succeeds or fails, while Write, Sort and GetEntry stay silent.
 * ContactsLookup starts from five fixed entries, and its tests depend on their order.
 */
#include "config/Log.h"
#include "config/Utilities.h"
#include "contacts/Contacts.h"
#include "tests/support/CountingObserver.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

const std::string kData = std::string(VORN_TEST_SOURCE_DIR) + "/contacts/data/";

// The sort test uses the company as a tag that tells entries with equal descriptions apart.
Contacts::Entry Named(const AnsiString& description, const AnsiString& company = "")
{
    Contacts::Entry e;
    e.description = description;
    e.company = company;
    return e;
}

std::vector<AnsiString> Descriptions(const Contacts& contacts)
{
    std::vector<AnsiString> out;
    for (const Contacts::Entry& e : contacts.entries)
        out.push_back(e.description);
    return out;
}

class ContactsFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        path = tmp.file("vorn_contacts.json");
        contacts.SetFilename(path);
        observer.Watch(contacts);
    }

    // The order of these members matters, as they are destroyed from last to first: the observer
    // disconnects while the contacts and their notifier still exist, and the directory goes last.
    TempDir tmp;
    std::string path;
    Contacts contacts;
    CountingObserver observer;
};

TEST_F(ContactsFile, GoldenFiles)
{
    contacts.entries.push_back(Contacts::Entry());
    ASSERT_EQ(contacts.Write(), 0);
    // The whole file is compared byte for byte, so a change of indent, key order or line ends
    // fails here even if the result would still be valid JSON.
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(kData + "contacts_one_empty_entry.json"));

    contacts.entries.clear();
    ASSERT_EQ(contacts.Write(), 0);
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(kData + "contacts_empty.json"));

    // From here on the list points at the reference files in the source tree. Only reads may
    // follow, since a Write would overwrite them.
    contacts.SetFilename(kData + "contacts_one_empty_entry.json");
    EXPECT_EQ(contacts.Read(), 0);
    ASSERT_EQ(contacts.entries.size(), 1u);
    EXPECT_EQ(contacts.entries[0], Contacts::Entry());
    contacts.SetFilename(kData + "contacts_empty.json");
    EXPECT_EQ(contacts.Read(), 0);
    // The entry from the previous read has to be gone, as a read replaces the list and does not
    // add to it.
    EXPECT_TRUE(contacts.entries.empty());
}

TEST_F(ContactsFile, KeysInByteOrderAndTextBytesRaw)
{
    // The members are set in a different order from the one expected in the file, where keys are
    // sorted by bytes: "company" first, and "uri" before "uri2" and "uri3".
    Contacts::Entry e;
    e.description = "Zo\xC3\xAB";
    e.company = "\xE9"; // a lone byte from an 8-bit file
    e.uri = "sip:100@pbx";
    e.uri2 = "say \"hi\"\\";
    e.uri3 = "3";
    e.note = "line 1\r\nline 2\ttab";
    e.file = "/home/u/notes/zo\xC3\xAB.txt";
    contacts.entries.push_back(e);
    ASSERT_EQ(contacts.Write(), 0);
    EXPECT_EQ(ReadFileBytes(path), "{\r\n"
                                   "   \"Contacts\" : [\r\n"
                                   "      {\r\n"
                                   "         \"company\" : \"\xE9\",\r\n"
                                   "         \"description\" : \"Zo\xC3\xAB\",\r\n"
                                   "         \"file\" : \"/home/u/notes/zo\xC3\xAB.txt\",\r\n"
                                   "         \"note\" : \"line 1\\r\\nline 2\\ttab\",\r\n"
                                   "         \"uri\" : \"sip:100@pbx\",\r\n"
                                   "         \"uri2\" : \"say \\\"hi\\\"\\\\\",\r\n"
                                   "         \"uri3\" : \"3\"\r\n"
                                   "      }\r\n"
                                   "   ]\r\n"
                                   "}\r\n");
    contacts.entries.clear();
    EXPECT_EQ(contacts.Read(), 0);
    ASSERT_EQ(contacts.entries.size(), 1u);
    // The comparison after reading back shows that nothing was lost, the lone byte included.
    EXPECT_EQ(contacts.entries[0], e);
}

// Nesting deeper than the JSON reader takes, which it reports by throwing.
const std::string kDeep = "{\"Contacts\":" + std::string(5000, '[') + std::string(5000, ']') + "}";

struct ReadCase
{
    const char* name;
    const char* content; // nullptr: no file
    // 0 when the file was read to its end, 1 when valid JSON held a value of the wrong type, 2
    // when there was no file or it could not be parsed.
    int result;
    std::vector<AnsiString> descriptions;
};

// GoogleTest finds this overload by the argument's type and then shows the case name in its
// messages in place of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ContactsRead : public ContactsFile, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(ContactsRead, ResultEntriesAndOneNotification)
{
    const ReadCase& c = GetParam();
    if (c.content) {
        ASSERT_TRUE(WriteFileBytes(path, c.content));
    }
    // This entry must vanish whatever the outcome, so a failed read leaves no old contacts behind.
    contacts.entries.push_back(Named("from before"));
    EXPECT_EQ(contacts.Read(), c.result);
    EXPECT_EQ(Descriptions(contacts), c.descriptions);
    // An assertion, as the next line indexes into what was counted.
    ASSERT_EQ(observer.count(), 1u);
    EXPECT_EQ(observer.subjects[0], &contacts);
}

// A null counts as empty at every level: as the root, as the member and as an element, which gives
// an entry without text. A wrong type stops the reading but keeps the entries before it: in
// NumberStopsReading "A" stays, the 5 fails the second entry, and "C" is not reached. TooDeep
// stores a pointer into kDeep, so kDeep has to stay defined above this table, because objects in
// one source file are initialised in order of definition.
const ReadCase kReadCases[] = {
    {"MissingFile", nullptr, 2, {}},
    {"EmptyFile", "", 2, {}},
    {"NotJson", "{\"Contacts\" : [", 2, {}},
    {"TooDeep", kDeep.c_str(), 2, {}},
    {"NoContactsMember", "{}", 0, {}},
    {"ContactsNull", "{\"Contacts\" : null}", 0, {}},
    {"EmptyArray", "{\"Contacts\" : []}", 0, {}},
    {"FileOrderKept",
     "{\"Contacts\":[{\"description\":\"b\"},{\"description\":\"A\"}]}",
     0,
     {"b", "A"}},
    {"CommentsAndExtraKeys",
     "// phone book\n{\"Contacts\":[{\"description\":\"A\",\"extra\":[1,2]} /* one */]}",
     0,
     {"A"}},
    {"NullElementIsEmptyEntry", "{\"Contacts\":[null,{\"description\":\"B\"}]}", 0, {"", "B"}},
    {"NumberStopsReading",
     "{\"Contacts\":[{\"description\":\"A\"},{\"description\":5},{\"description\":\"C\"}]}",
     1,
     {"A"}},
    {"ArrayStopsReading", "{\"Contacts\":[{\"description\":\"A\"},{\"note\":[]}]}", 1, {"A"}},
    {"ObjectStopsReading", "{\"Contacts\":[{\"description\":\"A\"},{\"uri\":{}}]}", 1, {"A"}},
    {"ElementNotObject",
     "{\"Contacts\":[{\"description\":\"A\"},7,{\"description\":\"C\"}]}",
     1,
     {"A"}},
    {"ContactsObject", "{\"Contacts\":{\"description\":\"A\"}}", 1, {}},
    {"ContactsText", "{\"Contacts\":\"A\"}", 1, {}},
    {"RootArray", "[{\"description\":\"A\"}]", 1, {}},
    {"RootText", "\"A\"", 1, {}},
    {"RootNull", "null", 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ContactsRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             // The names become part of the test names, so they have to be unique
                             // and made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST_F(ContactsFile, MissingMembersEmptyBooleansAsText)
{
    ASSERT_TRUE(WriteFileBytes(
        path, "{\"Contacts\":[{\"uri\":true,\"uri2\":false,\"note\":null,\"extra\":1}]}"));
    EXPECT_EQ(contacts.Read(), 0);
    ASSERT_EQ(contacts.entries.size(), 1u);
    // A boolean is taken as its text and a null as empty. The number under "extra" does no harm,
    // although a number in one of the known keys stops the reading.
    Contacts::Entry expected;
    expected.uri = "true";
    expected.uri2 = "false";
    EXPECT_EQ(contacts.entries[0], expected);

    // What the file held beyond the seven keys is not written back.
    ASSERT_EQ(contacts.Write(), 0);
    const std::string written = ReadFileBytes(path);
    EXPECT_EQ(written.find("extra"), std::string::npos);
    // The boolean is now a quoted text: reading and writing a file can change the type of a value
    // in it.
    EXPECT_NE(written.find("\"uri\" : \"true\""), std::string::npos);
}

TEST_F(ContactsFile, FileTimeFollowsReadsAndWrites)
{
    const FILETIME zero;
    // There is no file yet, and a read that finds none leaves the time at zero.
    EXPECT_EQ(contacts.Read(), 2);
    EXPECT_EQ(contacts.GetFileTime(), zero);

    contacts.entries.push_back(Named("A"));
    // A write has to pick up the time of the file it has just made; otherwise the program's own
    // save would look like a change made by others.
    ASSERT_EQ(contacts.Write(), 0);
    FILETIME onDisk;
    ASSERT_EQ(GetFileLastWriteTime(path, onDisk), 0);
    EXPECT_NE(onDisk, zero);
    EXPECT_EQ(contacts.GetFileTime(), onDisk);

    // Another program's change: the read takes the new time.
    ASSERT_TRUE(WriteFileBytes(path, "{}"));
    // Only the modification time is set, the access time being left out. A fixed time in the past
    // is certain to differ from that of the Write above, whereas two writes in quick succession
    // could carry the same one.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_EQ(GetFileLastWriteTime(path, onDisk), 0);
    // The kept time does not move by itself when the file changes: the difference lasts until the
    // next Read, and this is how a change from outside can be noticed.
    ASSERT_NE(contacts.GetFileTime(), onDisk);
    EXPECT_EQ(contacts.Read(), 0);
    EXPECT_EQ(contacts.GetFileTime(), onDisk);
}

TEST_F(ContactsFile, WriteNotifiesNobody)
{
    contacts.entries.push_back(Named("A"));
    contacts.Sort();
    contacts.GetEntry("1");
    ASSERT_EQ(contacts.Write(), 0);
    EXPECT_EQ(observer.count(), 0u);
}

// A watcher connects with itself as the context: once it is gone it is no
// longer connected and a change reaches only those still there.
TEST_F(ContactsFile, AWatcherThatGoesHearsNoMore)
{
    // The one watcher is the fixture's own observer, connected in SetUp.
    EXPECT_EQ(contacts.notifier.CountWatchers(), 1);
    {
        CountingObserver gone;
        gone.Watch(contacts);
        EXPECT_EQ(contacts.notifier.CountWatchers(), 2);
        // The file does not exist, so both reads in this test fail, but a failed read notifies as
        // well.
        contacts.Read();
        EXPECT_EQ(gone.count(), 1u);
    }
    EXPECT_EQ(contacts.notifier.CountWatchers(), 1);
    // If the connection had outlived the inner scope, this call would reach a destroyed object.
    // The fixture's observer heard both reads, hence the 2.
    contacts.Read();
    EXPECT_EQ(observer.count(), 2u);
}

// A failed write (here a path below a regular file, which fails for root as
// well) is reported and logged, and the file time stays the old file's.
TEST_F(ContactsFile, FailedWriteReturnsErrorAndKeepsFileTime)
{
    contacts.entries.push_back(Named("A"));
    // This first write succeeds and creates the regular file that the bad path below then uses as
    // if it were a directory.
    ASSERT_EQ(contacts.Write(), 0);
    const FILETIME before = contacts.GetFileTime();

    std::string logged;
    // The log is shared by the whole process and the callback holds a reference to a local string,
    // so it must be taken off again before this test returns.
    CLog::Instance()->callbackLog = [&logged](const char* text) { logged += text; };
    const std::string bad = path + "/below.json";
    contacts.SetFilename(bad);
    EXPECT_NE(contacts.Write(), 0);
    CLog::Instance()->callbackLog = nullptr;
    EXPECT_EQ(logged, bad + ": Not a directory\n");
    // Neither the new file name nor the failed write may touch the time.
    EXPECT_EQ(contacts.GetFileTime(), before);
}

TEST(ContactsEntry, MainUriIsTheFirstNumberSet)
{
    struct Case
    {
        AnsiString uri, uri2, uri3, main;
    };
    // An empty number is passed over, also in the middle: the row with "", "2", "3" gives "2".
    const Case cases[] = {
        {"1", "2", "3", "1"}, {"", "2", "3", "2"}, {"", "", "3", "3"},
        {"", "", "", ""},     {"1", "", "3", "1"},
    };
    for (const Case& c : cases) {
        Contacts::Entry e;
        e.uri = c.uri;
        e.uri2 = c.uri2;
        e.uri3 = c.uri3;
        EXPECT_EQ(e.GetMainUri(), c.main) << c.uri << "|" << c.uri2 << "|" << c.uri3;
    }
}

TEST(ContactsEntry, OrderIgnoresCaseAsUnicodeThenBytes)
{
    struct Case
    {
        AnsiString a, b;
        // Both false means that the two count as equal for sorting.
        bool less, greater; // a < b, b < a
    };
    // Upper-casing works on whole UTF-8 characters, so C3 A9 becomes C3 89, and the results are
    // then compared as bytes: "ZOE" starts with 5A and comes before C3. A lone E9 is no valid
    // character and is not folded, so it follows C3 89 and stays distinct from a lone C9.
    const Case cases[] = {
        {"bob", "Bob", false, false},
        {"Alice", "bob", true, false},
        {"\xC3\xA9mile", "\xC3\x89mile", false, false}, // émile, Émile
        {"Zoe", "\xC3\xA9mile", true, false},           // bytes of "ÉMILE" follow "ZOE"
        {"\xD1\x91", "\xD0\x81", false, false},         // ё, Ё
        {"\xE9", "\xC3\xA9", false, true},              // a lone byte stays itself
        {"\xE9", "\xC9", false, true},
        {"", "a", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Named(c.a) < Named(c.b), c.less) << c.a << " < " << c.b;
        EXPECT_EQ(Named(c.b) < Named(c.a), c.greater) << c.b << " < " << c.a;
    }
}

TEST(ContactsSort, StableByUpperCasedDescription)
{
    struct Case
    {
        std::vector<std::pair<AnsiString, AnsiString>> input; // description, tag
        std::vector<AnsiString> tags;
    };
    // Equal names appear in both orders because that is what shows stability: "bob" before "Bob"
    // must stay so, although comparing the raw bytes would put the capital first. The same holds
    // for the accented pair.
    const Case cases[] = {
        {{{"bob", "1"}, {"Alice", "2"}, {"Bob", "3"}}, {"2", "1", "3"}},
        {{{"Bob", "1"}, {"bob", "2"}, {"Alice", "3"}}, {"3", "1", "2"}},
        {{{"\xC3\xA9mile", "1"}, {"Zoe", "2"}, {"\xC3\x89mile", "3"}}, {"2", "1", "3"}},
        {{{"\xC3\x89mile", "1"}, {"\xC3\xA9mile", "2"}, {"Zoe", "3"}}, {"3", "1", "2"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Contacts contacts;
        CountingObserver observer;
        observer.Watch(contacts);
        for (const auto& [description, tag] : c.input)
            contacts.entries.push_back(Named(description, tag));
        contacts.Sort();
        std::vector<AnsiString> tags;
        for (const Contacts::Entry& e : contacts.entries)
            tags.push_back(e.company);
        EXPECT_EQ(tags, c.tags);
        // Neither filling the list directly nor sorting it notifies anyone.
        EXPECT_EQ(observer.count(), 0u);
    }
}

class ContactsLookup : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The number 100 is held by two entries, as the second number of the one at index 2 and as
        // the first number of the one at index 4, so a search can show whether list order or field
        // order wins.
        Contacts::Entry e;
        e.description = "no numbers";
        contacts.entries.push_back(e);
        // Starting from a blank entry keeps the numbers of the previous one from leaking into this
        // one.
        e = Contacts::Entry();
        e.description = "two hundred";
        e.uri = "200";
        contacts.entries.push_back(e);
        e = Contacts::Entry();
        e.description = "hundred as number 2";
        e.uri2 = "100";
        contacts.entries.push_back(e);
        e = Contacts::Entry();
        e.description = "uri as number 3";
        e.uri3 = "sip:300@host";
        contacts.entries.push_back(e);
        e = Contacts::Entry();
        e.description = "hundred again";
        e.uri = "100";
        contacts.entries.push_back(e);
    }

    // The description of what GetEntry finds, "-" for nothing.
    AnsiString Find(const AnsiString& text)
    {
        const Contacts::Entry* e = contacts.GetEntry(text);
        return e ? e->description : "-";
    }

    Contacts contacts;
};

TEST_F(ContactsLookup, ExactThenUserPartFirstInListOrder)
{
    struct Case
    {
        AnsiString text;
        AnsiString found;
    };
    // The text is first compared whole, and only then by its user part: "sip:100@pbx" is stored
    // nowhere, but its "100" is found at index 2. Stored numbers are not cut down in the same way,
    // so neither "300" nor "sip:300@elsewhere" finds "sip:300@host". A partial number such as "20"
    // does not match, and the "sip:" prefix counts with case.
    const Case cases[] = {
        {"", "-"},
        {"200", "two hundred"},
        {"100", "hundred as number 2"},
        {"sip:100@pbx", "hundred as number 2"},
        {"SIP:100@pbx", "-"},
        {"sip:300@host", "uri as number 3"},
        {"sip:300@elsewhere", "-"},
        {"300", "-"},
        {"sip:@host", "-"},
        {"sip:999@host", "-"},
        {"20", "-"},
        {"2000", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.text), c.found) << c.text;
    // The pointer is into the list itself.
    EXPECT_EQ(contacts.GetEntry("200"), &std::as_const(contacts.entries)[1]);
}

// Whatever changes the list, a later look-up sees the list as it is then.
TEST_F(ContactsLookup, SeesEveryChangeOfTheList)
{
    // Looking up before the first edit matters: an index built at this point would be out of date
    // after each change below.
    ASSERT_EQ(Find("100"), "hundred as number 2");

    // A number given to an entry that had none.
    contacts.entries[0].uri3 = "777";
    EXPECT_EQ(Find("777"), "no numbers");

    Contacts::Entry added;
    added.description = "added";
    added.uri3 = "555";
    added.uri = "200";
    contacts.entries.push_back(added);
    EXPECT_EQ(Find("555"), "added");
    // The new entry also has the number 200, but the earlier one still wins.
    EXPECT_EQ(Find("200"), "two hundred");

    // With the first holder of 100 gone, the search has to fall through to the second.
    contacts.entries.erase(contacts.entries.begin() + 2);
    EXPECT_EQ(Find("100"), "hundred again");

    contacts.entries[1].uri = "201";
    // Once the earlier entry has given up 200, the later one becomes visible.
    EXPECT_EQ(Find("200"), "added");
    EXPECT_EQ(Find("201"), "two hundred");

    // An edit through a pointer handed out before, followed by a sort.
    Contacts::Entry* e = contacts.GetEntry("201");
    ASSERT_NE(e, nullptr);
    // This edit does not pass through the list at all, so it is the Sort after it that must make
    // it count. Sort moves entries between slots, so e may then point at another contact and is
    // not used again.
    e->uri = "202";
    e->description = "a first";
    contacts.Sort();
    EXPECT_EQ(Find("202"), "a first");
    // "A FIRST" sorts ahead of "ADDED", since a blank comes before "D".
    EXPECT_EQ(contacts.GetEntry("202"), &std::as_const(contacts.entries)[0]);
    EXPECT_EQ(Find("201"), "-");

    // The number changes through the returned reference, after the entry has already joined the
    // list.
    contacts.entries.emplace_back(added).uri3 = "556";
    EXPECT_EQ(Find("556"), "added");

    contacts.entries.clear();
    EXPECT_EQ(Find("200"), "-");
}

TEST(ContactsLookupEmpty, EmptyTextFindsNothingEvenWithEmptyNumbers)
{
    Contacts contacts;
    contacts.entries.push_back(Contacts::Entry());
    // The entry's numbers are empty as well, so a plain comparison would match it. The guard must
    // hold for the user part too: "sip:@x" is not empty itself, but what is left of it is.
    EXPECT_EQ(contacts.GetEntry(""), nullptr);
    EXPECT_EQ(contacts.GetEntry("sip:@x"), nullptr);
}

} // namespace
