// The real program started on a profile whose settings file does not read:
// the file must survive the start as "<name>.bak" and the reason must be said.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kProgram = VORN_TEST_BINARY_DIR "/../vorn";

TEST(Startup, SettingsFileThatDoesNotReadIsKeptBeforeItIsWrittenOver)
{
    TempDir profile;
    const std::string config = profile.file("vorn.json");
    // A hand-edited file with one value of the wrong type before the account.
    const std::string bytes =
        "{\r\n\"uaConf\" : { \"aec\" : \"two\" },\r\n"
        "\"Accounts\" : [ { \"user\" : \"1001\", \"pwd\" : \"secret\" } ]\r\n}\r\n";
    ASSERT_TRUE(WriteFileBytes(config, bytes));

    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path()})) << vorn.Error();
    EXPECT_EQ(vorn.Wait(30000), 0) << vorn.Output();
    EXPECT_EQ(ReadFileBytes(config + ".bak"), bytes);
    EXPECT_NE(vorn.Output().find("not read (a value could not be taken"), std::string::npos)
        << vorn.Output();
    EXPECT_NE(vorn.Output().find(config + ".bak"), std::string::npos) << vorn.Output();
    // The new file is a readable settings file again.
    EXPECT_NE(ReadFileBytes(config).find("\"uaConf\""), std::string::npos);
}

TEST(Startup, GoodSettingsFileLeavesNoCopy)
{
    TempDir profile;
    const std::string config = profile.file("vorn.json");
    ASSERT_TRUE(WriteFileBytes(config, "\xEF\xBB\xBF{ \"gui\" : { \"scalingPct\" : 150 } }"));

    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path()})) << vorn.Error();
    EXPECT_EQ(vorn.Wait(30000), 0) << vorn.Output();
    EXPECT_EQ(ReadFileBytes(config + ".bak"), "");
    EXPECT_EQ(vorn.Output().find("not read"), std::string::npos) << vorn.Output();
    EXPECT_NE(ReadFileBytes(config).find("\"scalingPct\" : 150"), std::string::npos)
        << ReadFileBytes(config);
}

} // namespace
