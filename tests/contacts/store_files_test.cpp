#include "config/Log.h"
#include "contacts/Contacts.h"
#include "contacts/History.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// What the phone book and the call history do alike with their files: keep a
// file they could not take whole, write atomically, keep modes and links,
// report failed writes.
namespace {

class Store
{
  public:
    virtual ~Store() = default;
    virtual void SetFilename(const std::string& path) = 0;
    virtual int Read() = 0;
    virtual int Write() = 0;
    // Adds one record whose key text is in the written file.
    virtual void Add(const std::string& key) = 0;
    virtual size_t Count() const = 0;
    virtual std::string KeyAt(size_t i) const = 0;
};

class ContactsStore : public Store
{
  public:
    void SetFilename(const std::string& path) override { contacts.SetFilename(path); }
    int Read() override { return contacts.Read(); }
    int Write() override { return contacts.Write(); }
    void Add(const std::string& key) override
    {
        Contacts::Entry e;
        e.uri = key;
        contacts.entries.push_back(e);
    }
    size_t Count() const override { return contacts.entries.size(); }
    std::string KeyAt(size_t i) const override { return contacts.entries[i].uri; }

    Contacts contacts;
};

class HistoryStore : public Store
{
  public:
    void SetFilename(const std::string& path) override { history.SetFilename(path); }
    int Read() override { return history.Read(nullptr); }
    int Write() override { return history.Write(); }
    void Add(const std::string& key) override
    {
        History::Entry e;
        e.uri = key;
        history.AddEntry(e);
    }
    size_t Count() const override { return history.entries.size(); }
    std::string KeyAt(size_t i) const override { return history.entries[i].uri; }

    History history;
};

struct StoreKind
{
    const char* name;
    std::unique_ptr<Store> (*make)();
    const char* member;    // the document's one member
    const char* partRead;  // valid JSON the store takes only in part
    const char* validFile; // one record with the key "1"
};

void PrintTo(const StoreKind& kind, std::ostream* os)
{
    *os << kind.name;
}

const StoreKind kKinds[] = {
    {"Contacts", [] { return std::unique_ptr<Store>(new ContactsStore); }, "Contacts",
     "{\"Contacts\":[{\"uri\":\"1\"},{\"uri\":2},{\"uri\":\"3\"}]}",
     "{\"Contacts\":[{\"uri\":\"1\"}]}"},
    {"History", [] { return std::unique_ptr<Store>(new HistoryStore); }, "CallHistory",
     "{\"CallHistory\":[{\"uri\":\"1\"},{\"uri\":2},{\"uri\":\"3\"}]}",
     "{\"CallHistory\":[{\"uri\":\"1\"}]}"},
};

unsigned Mode(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class StoreFiles : public ::testing::TestWithParam<StoreKind>
{
  protected:
    void SetUp() override
    {
        path = tmp.file("vorn_store.json");
        bak = path + ".bak";
        store = GetParam().make();
        store->SetFilename(path);
        CLog::Instance()->callbackLog = [this](const char* text) { logged += text; };
    }
    void TearDown() override { CLog::Instance()->callbackLog = nullptr; }

    // The file as another instance reads it: the keys of its records, or
    // "unreadable".
    std::string ReadBack(const std::string& file) const
    {
        std::unique_ptr<Store> other = GetParam().make();
        other->SetFilename(file);
        if (other->Read() != 0)
            return "unreadable";
        std::string keys;
        for (size_t i = 0; i < other->Count(); ++i)
            keys += (i ? "," : "") + other->KeyAt(i);
        return keys;
    }

    TempDir tmp;
    std::string path;
    std::string bak;
    std::unique_ptr<Store> store;
    std::string logged;
};

TEST_P(StoreFiles, FileNotTakenWholeIsKeptAtTheFirstWrite)
{
    struct Case
    {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"not JSON", "{\"" + std::string(GetParam().member) + "\":[{\"uri\":\"1\"},"},
        {"read in part", GetParam().partRead},
        {"empty", ""},
        {"raw bytes", std::string("\xE9\xFF\0 not json", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(path, c.content));
        unlink(bak.c_str());
        logged.clear();

        EXPECT_NE(store->Read(), 0);
        // Reading leaves the file alone: another program may be mid-write.
        EXPECT_FALSE(Exists(bak));
        EXPECT_EQ(ReadFileBytes(path), c.content);

        store->Add("new");
        ASSERT_EQ(store->Write(), 0) << logged;
        EXPECT_EQ(ReadFileBytes(bak), c.content);
        EXPECT_EQ(Mode(bak), Mode(path));
        EXPECT_NE(ReadBack(path), "unreadable");
        EXPECT_NE(ReadBack(path).find("new"), std::string::npos);
        EXPECT_NE(logged.find(path + " "), std::string::npos) << logged;
        EXPECT_NE(logged.find(bak), std::string::npos) << logged;

        // Only the first write after such a read keeps the file.
        store->Add("newer");
        ASSERT_EQ(store->Write(), 0);
        EXPECT_EQ(ReadFileBytes(bak), c.content);
    }
}

TEST_P(StoreFiles, OlderCopyIsReplaced)
{
    ASSERT_TRUE(WriteFileBytes(bak, "an older copy"));
    ASSERT_TRUE(WriteFileBytes(path, "garbage"));
    store->Read();
    ASSERT_EQ(store->Write(), 0);
    EXPECT_EQ(ReadFileBytes(bak), "garbage");
}

TEST_P(StoreFiles, NoCopyOfAMissingOrWholeFile)
{
    EXPECT_EQ(store->Read(), 2);
    store->Add("a");
    ASSERT_EQ(store->Write(), 0);
    EXPECT_FALSE(Exists(bak));

    ASSERT_TRUE(WriteFileBytes(path, GetParam().validFile));
    EXPECT_EQ(store->Read(), 0);
    store->Add("b");
    ASSERT_EQ(store->Write(), 0);
    EXPECT_FALSE(Exists(bak));

    // A bad read followed by a good one: the file read last was whole.
    ASSERT_TRUE(WriteFileBytes(path, "garbage"));
    store->Read();
    ASSERT_TRUE(WriteFileBytes(path, GetParam().validFile));
    EXPECT_EQ(store->Read(), 0);
    ASSERT_EQ(store->Write(), 0);
    EXPECT_FALSE(Exists(bak));
    EXPECT_TRUE(logged.empty()) << logged;
}

// When the copy cannot be made (here a folder holds its name), the file is
// not written over: it is the only copy of what the read could not take.
TEST_P(StoreFiles, NothingWrittenWhenTheCopyFails)
{
    ASSERT_EQ(mkdir(bak.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(path, GetParam().partRead));
    EXPECT_EQ(store->Read(), 1);
    store->Add("new");
    EXPECT_NE(store->Write(), 0);
    EXPECT_EQ(ReadFileBytes(path), GetParam().partRead);
    // The write's failure has a line of its own (the read may have logged
    // what it skipped before it).
    EXPECT_TRUE(logged.rfind(path + ": ", 0) == 0 ||
                logged.find("\n" + path + ": ") != std::string::npos)
        << logged;
}

TEST_P(StoreFiles, NewFilePrivateExistingKeepsMode)
{
    store->Add("a");
    ASSERT_EQ(store->Write(), 0);
    EXPECT_EQ(Mode(path), 0600u);

    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(store->Write(), 0);
    EXPECT_EQ(Mode(path), 0644u);
    EXPECT_EQ(ReadBack(path), "a");
    // Nothing is left beside the file.
    EXPECT_FALSE(Exists(bak));
    EXPECT_FALSE(Exists(tmp.file(".vorn_store.json.tmp")));
}

TEST_P(StoreFiles, SymbolicLinkWrittenThroughToItsTarget)
{
    ASSERT_EQ(mkdir(tmp.file("shared").c_str(), 0700), 0);
    const std::string target = tmp.file("shared/book.json");
    ASSERT_TRUE(WriteFileBytes(target, GetParam().validFile));
    ASSERT_EQ(symlink("shared/book.json", path.c_str()), 0);

    EXPECT_EQ(store->Read(), 0);
    store->Add("2");
    ASSERT_EQ(store->Write(), 0);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const std::string keys = ReadBack(target);
    EXPECT_NE(keys.find("1"), std::string::npos);
    EXPECT_NE(keys.find("2"), std::string::npos);
}

// A folder the user may not write to: the write fails and says so, the old
// file stays. Root writes anywhere, so the store runs as nobody in a child.
TEST_P(StoreFiles, ReadOnlyFolderFailsAndKeepsTheOldFile)
{
    const std::string dir = tmp.file("ro");
    const std::string file = dir + "/vorn_store.json";
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(file, GetParam().validFile));
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes tell the parent which step went wrong.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        std::unique_ptr<Store> s = GetParam().make();
        s->SetFilename(file);
        if (s->Read() != 0)
            _exit(11);
        FILETIME before;
        if (auto* c = dynamic_cast<ContactsStore*>(s.get()))
            before = c->contacts.GetFileTime();
        std::string log;
        CLog::Instance()->callbackLog = [&log](const char* text) { log += text; };
        s->Add("lost");
        if (s->Write() == 0)
            _exit(12);
        CLog::Instance()->callbackLog = nullptr;
        if (log != file + ": Permission denied\n")
            _exit(13);
        if (auto* c = dynamic_cast<ContactsStore*>(s.get()))
            if (!(c->contacts.GetFileTime() == before))
                _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(file), GetParam().validFile);
    chmod(dir.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Both, StoreFiles, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
