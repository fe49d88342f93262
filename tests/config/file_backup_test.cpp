/*
 * Has KeepFileAside copy a file to its name plus ".bak", replacing an older copy, and checks
 * bytes, mode and refusals. It returns 0 or an errno value.
 */
#include "config/FileBackup.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileBackup, CopiesTheBytesUnchangedAndReplacesAnOlderCopy)
{
    TempDir tmp;
    const std::string path = tmp.file("vorn_buttons.json");
    // Neither valid UTF-8 nor complete JSON, so the copy cannot depend on parsing. The length
    // keeps the NUL from ending the string.
    const std::string bytes("{ \"btnConf\" : [ \xE9\0\xFF cut", 22);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileBytes(path + ".bak", "an older copy, much longer than the new one"));

    std::string bak;
    ASSERT_EQ(KeepFileAside(path, &bak), 0);
    EXPECT_EQ(bak, path + ".bak");
    EXPECT_EQ(ReadFileBytes(bak), bytes);
    EXPECT_EQ(ReadFileBytes(path), bytes) << "the original stays until its owner writes over it";
    struct stat st;
    ASSERT_EQ(stat(bak.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(FileBackup, NothingToKeepGivesAnErrorAndNoCopy)
{
    TempDir tmp;
    // The FIFO has no writer, so a blocking attempt to copy it would wait instead of returning
    // EINVAL.
    const struct
    {
        const char* name;
        int err;
    } cases[] = {{"missing.json", ENOENT}, {"adir", EISDIR}, {"fifo", EINVAL}};
    ASSERT_EQ(mkdir(tmp.file("adir").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(tmp.file("fifo").c_str(), 0600), 0);
    for (const auto& c : cases) {
        EXPECT_EQ(KeepFileAside(tmp.file(c.name)), c.err) << c.name;
        EXPECT_NE(access(tmp.file(std::string(c.name) + ".bak").c_str(), F_OK), 0) << c.name;
    }
}

} // namespace
