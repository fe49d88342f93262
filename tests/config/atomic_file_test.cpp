#include "config/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return static_cast<mode_t>(-1);
    return st.st_mode & 07777;
}

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, CreatesWithExactModeWhateverTheUmask)
{
    TempDir tmp;
    const mode_t oldMask = umask(0077);
    const struct
    {
        const char* name;
        mode_t mode;
    } cases[] = {{"settings.json", 0600}, {"buttons.json", 0644}, {"open.txt", 0666}};
    for (const auto& c : cases) {
        const std::string path = tmp.file(c.name);
        ASSERT_EQ(WriteFileAtomically(path, "data", c.mode), 0);
        EXPECT_EQ(ModeOf(path), c.mode) << c.name;
    }
    umask(oldMask);
}

TEST(AtomicFile, ReplacesContentAndModeLeavingNoTemporaryFile)
{
    TempDir tmp;
    const std::string path = tmp.file("vorn.json");
    ASSERT_TRUE(WriteFileBytes(path, std::string(10000, 'x')));
    chmod(path.c_str(), 0644);
    const std::string bytes("{\r\n}\r\n\0tail", 11);
    ASSERT_EQ(WriteFileAtomically(path, bytes, 0600), 0);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{"vorn.json"});

    ASSERT_EQ(WriteFileAtomically(path, "", 0600), 0);
    EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(AtomicFile, FailureReturnsErrnoAndKeepsTheOldFile)
{
    TempDir tmp;
    const std::string path = tmp.file("keep.json");
    ASSERT_TRUE(WriteFileBytes(path, "old"));

    EXPECT_EQ(WriteFileAtomically(tmp.file("missing/keep.json"), "new", 0600), ENOENT);
    // A directory in the way of the rename.
    mkdir(tmp.file("adir").c_str(), 0700);
    EXPECT_NE(WriteFileAtomically(tmp.file("adir"), "new", 0600), 0);
    EXPECT_EQ(WriteFileAtomically("", "new", 0600), EINVAL);
    EXPECT_EQ(WriteFileAtomically(tmp.file("dir/"), "new", 0600), EINVAL);

    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Entries(tmp.path()), (std::vector<std::string>{"adir", "keep.json"}));
    EXPECT_TRUE(Entries(tmp.file("adir")).empty());
}

TEST(AtomicFile, ReadOnlyDirectoryFails)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    TempDir tmp;
    const std::string path = tmp.file("ro/f.json");
    mkdir(tmp.file("ro").c_str(), 0700);
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    chmod(tmp.file("ro").c_str(), 0500);
    EXPECT_EQ(WriteFileAtomically(path, "new", 0600), EACCES);
    EXPECT_EQ(ReadFileBytes(path), "old");
    chmod(tmp.file("ro").c_str(), 0700);
}

TEST(AtomicFile, RelativePathInCurrentDirectory)
{
    TempDir tmp;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    EXPECT_EQ(WriteFileAtomically("rel.json", "r", 0600), 0);
    EXPECT_EQ(chdir(old), 0);
    EXPECT_EQ(ReadFileBytes(tmp.file("rel.json")), "r");
}

} // namespace
