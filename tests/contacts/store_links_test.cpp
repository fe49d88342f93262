// The four files the program keeps in its profile (settings, buttons,
// contacts, history) follow one rule when the user has made one of them a
// symbolic link: the file the link ends at is replaced, atomically, with the
// temporary file beside it, and the link stays a link; a link that ends at
// something other than a regular file is not written through at all.

#include "buttons/ProgrammableButtons.h"
#include "config/Settings.h"
#include "contacts/Contacts.h"
#include "contacts/History.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Store
{
    const char* name;
    // Writes the store, as the program does, to the file at path; its result.
    std::function<int(const std::string& path)> write;
    // A text every file of the store holds.
    const char* marker;
    // The mode the target has after the write when it had 0640 before.
    mode_t modeAfter;
};

const Store kStores[] = {
    {"settings",
     [](const std::string& path) {
         Settings s;
         return s.Write(path);
     },
     "\"Accounts\"",
     // It holds the SIP password: owner-only whatever it was.
     0600},
    {"buttons",
     [](const std::string& path) {
         ProgrammableButtons b;
         b.SetFilename(path);
         return b.Write();
     },
     "\"btnConf\"", 0640},
    {"contacts",
     [](const std::string& path) {
         Contacts c;
         c.SetFilename(path);
         return c.Write();
     },
     "\"Contacts\"", 0640},
    {"history",
     [](const std::string& path) {
         History h;
         h.SetFilename(path);
         return h.Write();
     },
     "\"CallHistory\"", 0640},
};

void PrintTo(const Store& store, std::ostream* os)
{
    *os << store.name;
}

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsLinkTo(const std::string& path, const std::string& target)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof(buf));
    return n > 0 && std::string(buf, static_cast<size_t>(n)) == target;
}

class StoreLinks : public ::testing::TestWithParam<Store>
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(tmp.file("profile").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(tmp.file("shared").c_str(), 0700), 0);
    }
    std::string Profile(const std::string& name) const { return tmp.file("profile/" + name); }
    std::string Shared(const std::string& name) const { return tmp.file("shared/" + name); }

    TempDir tmp;
};

TEST_P(StoreLinks, LinkToAFileIsWrittenThroughAndStaysALink)
{
    const Store& store = GetParam();
    const std::string target = Shared("store.json");
    ASSERT_TRUE(WriteFileBytes(target, "old"));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string link = Profile("vorn.json");
    ASSERT_EQ(symlink("../shared/store.json", link.c_str()), 0);

    ASSERT_EQ(store.write(link), 0);
    EXPECT_TRUE(IsLinkTo(link, "../shared/store.json"));
    EXPECT_NE(ReadFileBytes(target).find(store.marker), std::string::npos) << ReadFileBytes(target);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, store.modeAfter);
    // Nothing left beside the link or the target: the temporary file was
    // renamed onto the target.
    EXPECT_EQ(Entries(tmp.file("profile")), std::vector<std::string>{"vorn.json"});
    EXPECT_EQ(Entries(tmp.file("shared")), std::vector<std::string>{"store.json"});
}

TEST_P(StoreLinks, DanglingLinkGetsItsTargetCreated)
{
    const Store& store = GetParam();
    const std::string link = Profile("vorn.json");
    ASSERT_EQ(symlink(Shared("later.json").c_str(), link.c_str()), 0);

    ASSERT_EQ(store.write(link), 0);
    EXPECT_TRUE(IsLinkTo(link, Shared("later.json")));
    EXPECT_NE(ReadFileBytes(Shared("later.json")).find(store.marker), std::string::npos);
}

// Renaming onto a FIFO (or a device) would replace it with a plain file.
TEST_P(StoreLinks, LinkToAFifoIsNotWrittenThrough)
{
    const Store& store = GetParam();
    const std::string fifo = Shared("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = Profile("vorn.json");
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);

    EXPECT_NE(store.write(link), 0);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(IsLinkTo(link, fifo));
    EXPECT_EQ(Entries(tmp.file("shared")), std::vector<std::string>{"pipe"});
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreLinks, ::testing::ValuesIn(kStores),
                         [](const ::testing::TestParamInfo<Store>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
