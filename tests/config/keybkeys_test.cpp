/*
 * Checks the fixed key table: its size, its first and last rows, chosen name and code pairs, and
 * the lookup rules. FindByName turns a name into a row index for Get, and CodeByName gives the key
 * code instead; both return -1 when no row has the name. Some names occur twice, so the tests also
 * fix which row a lookup finds.
 */
#include "config/KeybKeys.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

TEST(Keybkeys, TableHasItsRowsInOrder)
{
    ASSERT_EQ(Keybkeys::GetCount(), 154);
    EXPECT_STREQ(Keybkeys::Get(0).name, "VK_LBUTTON");
    EXPECT_EQ(Keybkeys::Get(0).vk, 0x01);
    EXPECT_STREQ(Keybkeys::Get(Keybkeys::GetCount() - 1).name, "VK_OEM_CLEAR");
    EXPECT_EQ(Keybkeys::Get(Keybkeys::GetCount() - 1).vk, 0xFE);
    for (int i = 0; i < Keybkeys::GetCount(); i++) {
        EXPECT_NE(Keybkeys::Get(i).description[0], '\0') << i;
        EXPECT_GT(Keybkeys::Get(i).vk, 0) << i;
    }
}

TEST(Keybkeys, CodesByName)
{
    struct Row
    {
        const char* name;
        int vk;
    };
    // Codes are not unique: VK_KANA and VK_HANGUL share 0x15, so a code does not lead back to one
    // name.
    const Row rows[] = {
        {"VK_BACK", 0x08},       {"VK_RETURN", 0x0D},       {"VK_KANA", 0x15},
        {"VK_HANGUL", 0x15},     {"VK_HANJA", 0x19},        {"VK_KANJI", 0x19},
        {"VK_ESCAPE", 0x1B},     {"VK_SPACE", 0x20},        {"VK_PRIOR", 0x21},
        {"VK_HELP", 0x2F},       {"0 key", 0x30},           {"9 key", 0x39},
        {"A key", 0x41},         {"Z key", 0x5A},           {"VK_LWIN", 0x5B},
        {"VK_SLEEP", 0x5F},      {"VK_NUMPAD0", 0x60},      {"VK_NUMPAD9", 0x69},
        {"VK_DIVIDE", 0x6F},     {"VK_F1", 0x70},           {"VK_F5", 0x74},
        {"VK_F24", 0x87},        {"VK_NUMLOCK", 0x90},      {"VK_SCROLL", 0x91},
        {"VK_LMENU", 0xA4},      {"VK_BROWSER_HOME", 0xAC}, {"VK_LAUNCH_APP2", 0xB7},
        {"VK_PROCESSKEY", 0xE5}, {"VK_PACKET", 0xE7},       {"VK_ATTN", 0xF6},
        {"VK_PA1", 0xFD},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Keybkeys::CodeByName(row.name), row.vk) << row.name;
}

TEST(Keybkeys, NameLookupIsExactAndFindsTheFirstOfTwins)
{
    EXPECT_EQ(Keybkeys::FindByName("VK_LBUTTON"), 0);
    for (const char* twin : {"VK_NUMLOCK", "VK_SCROLL", "VK_PACKET"}) {
        const int first = Keybkeys::FindByName(twin);
        ASSERT_GE(first, 0) << twin;
        int rows = 0;
        // The full scan proves that no row of that name lies before the one found.
        for (int i = 0; i < Keybkeys::GetCount(); i++) {
            if (std::string(Keybkeys::Get(i).name) == twin) {
                EXPECT_GE(i, first);
                rows++;
            }
        }
        EXPECT_EQ(rows, 2) << twin;
    }
    for (const char* missing : {"vk_f5", "VK_F25", "VK_SHIFT", "VK_CONTROL", "VK_MENU", "VK_LSHIFT",
                                "VK_OEM_1", "", "a key"})
        EXPECT_EQ(Keybkeys::FindByName(missing), -1) << missing;
    EXPECT_EQ(Keybkeys::FindByName(nullptr), -1);
    EXPECT_EQ(Keybkeys::CodeByName("nope"), -1);
}

TEST(Keybkeys, NoModifierKeysAndOnlyTheKnownTwins)
{
    std::set<std::string> names;
    int duplicates = 0;
    for (int i = 0; i < Keybkeys::GetCount(); i++) {
        const int vk = Keybkeys::Get(i).vk;
        // These ranges are Shift, Control and Alt, then left and right Shift and Control. The left
        // Alt key, 0xA4, lies just outside and is expected in the table.
        EXPECT_FALSE(vk >= 0x10 && vk <= 0x12) << Keybkeys::Get(i).name;
        EXPECT_FALSE(vk >= 0xA0 && vk <= 0xA3) << Keybkeys::Get(i).name;
        if (!names.insert(Keybkeys::Get(i).name).second)
            duplicates++;
    }
    // Each of the three twin names fails to insert once, so the 154 rows hold 151 different names.
    EXPECT_EQ(duplicates, 3);
}

} // namespace
