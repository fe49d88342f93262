/*
 * Checks how a profile folder becomes the process's current directory: an existing one is entered
 * unchanged, a missing one is created with its parents, and a failure leaves the current directory
 * alone. The directory is shared by the whole process, so the fixture saves it before each test
 * and restores it afterwards.
 */
#include "app/Startup.h"
#include "tests/support/TempDir.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string currentDir()
{
    char buf[PATH_MAX];
    return getcwd(buf, sizeof(buf)) ? buf : "";
}

class ProfileDirTest : public ::testing::Test
{
  protected:
    void SetUp() override { saved = currentDir(); }
    // Runs before base is destroyed, so the process has left the temporary folder by then.
    void TearDown() override { ASSERT_EQ(chdir(saved.c_str()), 0); }

    std::string saved;
    TempDir base;
};

TEST_F(ProfileDirTest, ExistingFolderBecomesCurrentAndKeepsItsMode)
{
    ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
    EXPECT_TRUE(MakeProfileDirCurrent(base.path()));
    EXPECT_EQ(currentDir(), base.path());
    struct stat st;
    ASSERT_EQ(stat(base.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(ProfileDirTest, MissingFoldersAreCreatedPrivateWithTheirParents)
{
    const std::string dir = base.file("one/two/three");
    EXPECT_TRUE(MakeProfileDirCurrent(dir));
    EXPECT_EQ(currentDir(), dir);
    for (const char* part : {"one", "one/two", "one/two/three"}) {
        struct stat st;
        ASSERT_EQ(stat(base.file(part).c_str(), &st), 0) << part;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << part;
    }
}

TEST_F(ProfileDirTest, FolderThatCannotBeMadeFailsAndLeavesTheCurrentOne)
{
    ASSERT_TRUE(WriteFileBytes(base.file("file"), "x"));
    // First a regular file stands where a parent is needed, then where the folder itself should
    // be.
    EXPECT_FALSE(MakeProfileDirCurrent(base.file("file/profile")));
    EXPECT_FALSE(MakeProfileDirCurrent(base.file("file")));
    EXPECT_EQ(currentDir(), saved);
}

} // namespace
