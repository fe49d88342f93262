/*
 * Checks, on real files, the writing of a file by way of a temporary one that is renamed over the
 * target. WriteFileAtomically returns 0 or an errno value, and a failure must leave the old bytes
 * in place and no temporary behind; ModeOf and Entries make modes and leftovers visible.
 * ReplaceFileContents differs in two points: it keeps the mode of an existing file and writes
 * through symbolic links. Tests that change the umask or the current directory put it back, as
 * both belong to the whole process.
 */
#include "config/AtomicFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return static_cast<mode_t>(-1);
    // st_mode also carries the file type; the mask leaves the permission bits with setuid, setgid
    // and sticky.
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
    // readdir gives the names in no fixed order, and the tests compare with sorted lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, CreatesWithExactModeWhateverTheUmask)
{
    TempDir tmp;
    // Creating a file with the wanted mode alone is not enough under this mask: 0644 and 0666
    // would both end up as 0600.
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

TEST(AtomicFile, UmaskAppliesWhenAsked)
{
    TempDir tmp;
    // 0666 without the bits of 0027 is 0640, and 0644 gives 0640 too. The second write replaces an
    // existing file, so the mask has to count there as well.
    const mode_t oldMask = umask(0027);
    AtomicWriteOptions options;
    options.umaskApplies = true;
    options.flushToDisk = false;
    const std::string path = tmp.file("status.txt");
    ASSERT_EQ(WriteFileAtomically(path, "a;b;c", 0666, options), 0);
    EXPECT_EQ(ModeOf(path), 0640u);
    ASSERT_EQ(WriteFileAtomically(path, "d;e;f", 0644, options), 0);
    EXPECT_EQ(ModeOf(path), 0640u);
    umask(oldMask);
    EXPECT_EQ(ReadFileBytes(path), "d;e;f");
    EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{"status.txt"});
}

TEST(AtomicFile, ReplacesContentAndModeLeavingNoTemporaryFile)
{
    TempDir tmp;
    const std::string path = tmp.file("vorn.json");
    // Longer than the new text, so writing in place without truncating would leave some of the x's
    // behind.
    ASSERT_TRUE(WriteFileBytes(path, std::string(10000, 'x')));
    chmod(path.c_str(), 0644);
    // The length of 11 takes in the NUL and the "tail" after it; without a length the string would
    // end at the NUL.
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
    // Which errno comes back is left open. The temporary exists by the time the rename fails, so
    // it has to be removed again, as the listings below check.
    EXPECT_NE(WriteFileAtomically(tmp.file("adir"), "new", 0600), 0);
    EXPECT_EQ(WriteFileAtomically("", "new", 0600), EINVAL);
    EXPECT_EQ(WriteFileAtomically(tmp.file("dir/"), "new", 0600), EINVAL);

    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Entries(tmp.path()), (std::vector<std::string>{"adir", "keep.json"}));
    EXPECT_TRUE(Entries(tmp.file("adir")).empty());
}

// A directory its user may not write to refuses the write and keeps the
// old file. Checked as an unprivileged user: root writes anywhere.
TEST(AtomicFile, ReadOnlyDirectoryFails)
{
    TempDir tmp;
    const std::string ro = tmp.file("ro");
    const std::string path = ro + "/f.json";
    ASSERT_EQ(mkdir(ro.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    // The user gets both directories and the file, so that the mode set next is what refuses the
    // write, not a foreign owner.
    for (const std::string& p : {tmp.path(), ro, path})
        ASSERT_TRUE(GiveToUnprivileged(p)) << p;
    // 0500 lets the owner enter and list but create nothing, and the temporary would need a new
    // entry here.
    ASSERT_EQ(chmod(ro.c_str(), 0500), 0);
    EXPECT_EQ(EACCES, RunUnprivileged([&] { return WriteFileAtomically(path, "new", 0600); }));
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Entries(ro), std::vector<std::string>{"f.json"});
    // Entries can be removed only from a directory one may write to, so the right is given back
    // for the cleanup.
    chmod(ro.c_str(), 0700);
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

TEST(AtomicFile, LeftoverTemporaryOfAKilledWriteIsReplacedNotFollowed)
{
    TempDir tmp;
    const std::string path = tmp.file("vorn.json");
    // The name depends on the path alone, so a later write meets what a killed one left. It lies
    // in the target's own folder, since rename does not work across file systems.
    const std::string temp = AtomicTemporaryName(path);
    EXPECT_EQ(temp, tmp.file(".vorn.json.tmp"));
    ASSERT_TRUE(WriteFileBytes(path, "old"));

    // What a write killed after creating its temporary leaves behind.
    ASSERT_TRUE(WriteFileBytes(temp, "secret from a killed write"));
    ASSERT_EQ(WriteFileAtomically(path, "new", 0600), 0);
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{"vorn.json"});

    // A link planted under the temporary name: its target stays untouched.
    const std::string victim = tmp.file("victim");
    ASSERT_TRUE(WriteFileBytes(victim, "victim"));
    ASSERT_EQ(symlink(victim.c_str(), temp.c_str()), 0);
    ASSERT_EQ(WriteFileAtomically(path, "newer", 0600), 0);
    // Opening the link for writing would have put "newer" here.
    EXPECT_EQ(ReadFileBytes(victim), "victim");
    EXPECT_EQ(ReadFileBytes(path), "newer");
    EXPECT_EQ(Entries(tmp.path()), (std::vector<std::string>{"victim", "vorn.json"}));
}

TEST(ReplaceFileContents, KeepsTheModeOfAnExistingFileNewOnesGetTheGivenMode)
{
    TempDir tmp;
    const std::string existing = tmp.file("contacts.json");
    ASSERT_TRUE(WriteFileBytes(existing, "old"));
    ASSERT_EQ(chmod(existing.c_str(), 0644), 0);
    ASSERT_EQ(ReplaceFileContents(existing, "new", 0600), 0);
    EXPECT_EQ(ReadFileBytes(existing), "new");
    EXPECT_EQ(ModeOf(existing), 0644u);

    const std::string fresh = tmp.file("history.json");
    ASSERT_EQ(ReplaceFileContents(fresh, "h", 0600), 0);
    EXPECT_EQ(ModeOf(fresh), 0600u);
}

TEST(ReplaceFileContents, WritesThroughSymbolicLinksToTheirTarget)
{
    TempDir tmp;
    ASSERT_EQ(mkdir(tmp.file("shared").c_str(), 0700), 0);
    const std::string target = tmp.file("shared/phonebook.json");
    ASSERT_TRUE(WriteFileBytes(target, "old"));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // A relative link to a relative link: both are followed from their own folder.
    ASSERT_EQ(symlink("phonebook.json", tmp.file("shared/pb").c_str()), 0);
    const std::string link = tmp.file("contacts.json");
    // contacts.json leads to shared/pb, whose "phonebook.json" has to be looked up inside shared;
    // looked up beside contacts.json it would name another file.
    ASSERT_EQ(symlink("shared/pb", link.c_str()), 0);

    ASSERT_EQ(ReplaceFileContents(link, "new", 0600), 0);
    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not tell a kept link from a
    // file put in its place.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(ModeOf(target), 0640u);

    // A dangling link gets its target created.
    const std::string dangling = tmp.file("dangling.json");
    ASSERT_EQ(symlink("shared/later.json", dangling.c_str()), 0);
    ASSERT_EQ(ReplaceFileContents(dangling, "x", 0600), 0);
    EXPECT_EQ(ReadFileBytes(tmp.file("shared/later.json")), "x");

    // A loop is refused, nothing written.
    ASSERT_EQ(symlink("loop2", tmp.file("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", tmp.file("loop2").c_str()), 0);
    EXPECT_EQ(ReplaceFileContents(tmp.file("loop1"), "x", 0600), ELOOP);
}

} // namespace
