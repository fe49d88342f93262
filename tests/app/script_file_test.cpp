/*
 * Runs a table of script names through ScriptFilePath against a temporary profile and checks the
 * verdict, the path written and the log text.
 */
#include "app/ScriptFile.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/ScopedLock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptFileTest, NamesStayInsideTheScriptsFolder)
{
    TempDir profile;
    Paths::SetProfileDir(profile.path());
    std::string logged;
    {
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = [&](const char* text) { logged += text; };
    }
    struct Case
    {
        const char* name;
        bool accepted;
    };
    // Two dots are refused only as a whole path component: "a/..b/c.lua" passes, while "sub/.."
    // fails though it resolves to the scripts folder itself.
    const Case cases[] = {
        {"start.lua", true},     {"sub/start.lua", true},
        {"..start.lua", true},   {"a/..b/c.lua", true},
        {"../start.lua", false}, {"sub/../../x.lua", false},
        {"/etc/passwd", false},  {"..", false},
        {"sub/..", false},       {"", false},
    };
    for (const Case& c : cases) {
        // Set afresh for each case, so a refusal that wrote to the output would show.
        AnsiString path = "unchanged";
        logged.clear();
        EXPECT_EQ(ScriptFilePath(c.name, path), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(path, profile.path() + "/scripts/" + c.name);
            EXPECT_TRUE(logged.empty());
        } else {
            EXPECT_EQ(path, "unchanged");
            EXPECT_NE(logged.find(c.name), std::string::npos) << c.name;
        }
    }
    // The callback holds a reference to the local string, so it is cleared before that string is
    // destroyed.
    ScopedLock<Mutex> lock(CLog::LogMutex());
    CLog::Instance()->callbackLog = nullptr;
}

} // namespace
