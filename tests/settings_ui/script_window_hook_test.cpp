/*
 * A path goes to the opener installed last and the call returns true; with a null opener it
 * returns false and nothing is called.
 */
#include "settings_ui/ScriptWindowHook.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(ScriptWindowHook, OpensThroughTheInstalledOpenerOnly)
{
    SetScriptWindowOpener(nullptr);
    EXPECT_FALSE(OpenInScriptWindow("/s/a.lua"));

    std::vector<std::string> opened;
    SetScriptWindowOpener([&](const AnsiString& path) { opened.push_back(path); });
    EXPECT_TRUE(OpenInScriptWindow("/s/a.lua"));
    EXPECT_TRUE(OpenInScriptWindow("/s/b.lua"));
    EXPECT_EQ(opened, (std::vector<std::string>{"/s/a.lua", "/s/b.lua"}));

    // The installed lambda refers to a local vector, so it must be taken out before the test
    // returns.
    SetScriptWindowOpener(nullptr);
    EXPECT_FALSE(OpenInScriptWindow("/s/c.lua"));
    EXPECT_EQ(opened.size(), 2u);
}
