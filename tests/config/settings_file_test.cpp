#include "config/SettingsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Screen.h"
#include "tests/support/TempDir.h"

namespace {

class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override { Screen::SetPrimarySizeOverride({1920, 1080}); }
    void TearDown() override { Screen::ClearPrimarySizeOverride(); }
};

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

const char kAccount[] = "\"Accounts\":[{\"user\":\"1001\",\"pwd\":\"secret\"}]";

// Every file that does not read whole is kept byte for byte before anything
// may write over it, and the report names the reason.
TEST_F(SettingsFile, FileThatDoesNotReadWholeIsKeptAside)
{
    const struct
    {
        const char* name;
        std::string bytes;
        int result;
        const char* reason;
    } cases[] = {
        {"empty", "", 2, "(empty)"},
        {"cut", "{\r\n   \"uaConf\" : {\r\n      \"aec\" : 1", 2, "not a JSON document"},
        {"binary", std::string("\x00\xff\x7f\x01\x02", 5), 2, "not a JSON document"},
        {"wrong type in uaConf", std::string("{\"uaConf\":{\"aec\":\"two\"},") + kAccount + "}", 1,
         "a value could not be taken"},
        {"negative port in uaConf", std::string("{\"uaConf\":{\"avt\":{\"portMin\":-1}},") + kAccount + "}",
         1, "a value could not be taken"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("vorn.json");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        ASSERT_TRUE(WriteFileBytes(path + ".bak", "an older copy, longer than any of the new ones"));

        Settings s;
        const SettingsFileRead read = ReadSettingsFile(s, path);
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_TRUE(read.mayWrite) << c.name;
        EXPECT_EQ(ReadFileBytes(path + ".bak"), c.bytes) << c.name;
        EXPECT_NE(read.report.find(path), std::string::npos) << c.name << ": " << read.report;
        EXPECT_NE(read.report.find(c.reason), std::string::npos) << c.name << ": " << read.report;
        EXPECT_NE(read.report.find(path + ".bak"), std::string::npos) << c.name << ": " << read.report;
        EXPECT_EQ(read.report.back(), '\n') << c.name;
        EXPECT_EQ(read.report.find('\n'), read.report.size() - 1) << c.name << ": one line";
    }
}

TEST_F(SettingsFile, ByteOrderMarkIsSkipped)
{
    TempDir dir;
    const std::string path = dir.file("vorn.json");
    ASSERT_TRUE(WriteFileBytes(path, std::string("\xEF\xBB\xBF{\"gui\":{\"scalingPct\":150},") + kAccount + "}"));
    Settings s;
    const SettingsFileRead read = ReadSettingsFile(s, path);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.report, "");
    EXPECT_EQ(s.gui.scalingPct, 150);
    ASSERT_EQ(s.uaConf.accounts.size(), 1u);
    EXPECT_EQ(s.uaConf.accounts.front().user, "1001");
    EXPECT_FALSE(Exists(path + ".bak"));
}

TEST_F(SettingsFile, GoodOrMissingFileLeavesNoCopyAndNoReport)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.file("good.json"), "{\"gui\":{\"scalingPct\":120}}"));
    for (const char* name : {"good.json", "missing.json"}) {
        Settings s;
        const SettingsFileRead read = ReadSettingsFile(s, dir.file(name));
        EXPECT_EQ(read.report, "") << name;
        EXPECT_TRUE(read.mayWrite) << name;
        EXPECT_FALSE(Exists(dir.file(name) + ".bak")) << name;
    }
}

// What cannot be copied must not be written over either.
TEST_F(SettingsFile, FileThatCannotBeKeptMustNotBeWrittenOver)
{
    TempDir dir;
    const std::string path = dir.file("vorn.json");
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    Settings s;
    const SettingsFileRead read = ReadSettingsFile(s, path);
    EXPECT_NE(read.result, 0);
    EXPECT_FALSE(read.mayWrite);
    EXPECT_NE(read.report.find("could not be kept"), std::string::npos) << read.report;
}

} // namespace
