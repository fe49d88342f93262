/*
 * Checks the Settings object in memory, without files or JSON: its defaults, copying, comparison
 * and the list of recently used scripts. Some defaults come from outside the object, the tray
 * notifier's place from the primary screen and the captions from the branding names, so what holds
 * at construction decides them. The tests change local objects and only look at the global
 * appSettings.
 */
#include "config/Settings.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(SettingsModel, NewObjectHoldsTheDefaults)
{
    const Settings s;
    // A new object already has one account, which is why the tests below can use accounts[0] at
    // once.
    ASSERT_EQ(s.uaConf.accounts.size(), 1u);
    EXPECT_EQ(s.uaConf.accounts[0].user, "8713");
    EXPECT_EQ(s.uaConf.accounts[0].pwd, "8713");
    for (int width : s.frmMain.SpeedDialWidth)
        EXPECT_EQ(width, 105);
    for (const AnsiString& file : s.Ring.Bellcore)
        EXPECT_EQ(file, "ring.wav");
    EXPECT_TRUE(s.hotkeyConf.empty());
    EXPECT_TRUE(s.phoneConf.empty());
    EXPECT_TRUE(s.ScriptWindow.MRU.empty());
    EXPECT_TRUE(s.History.ListColumnWidths.empty());

    // A few defaults that differ from a zero-filled member.
    EXPECT_EQ(s.gui.scalingPct, 100);
    EXPECT_EQ(s.frmMain.AppWidth, 273);
    EXPECT_EQ(s.frmMain.AppHeight, 425);
    EXPECT_EQ(s.frmMain.SpeedDialSize, 1);
    EXPECT_TRUE(s.frmMain.SpeedDialPopupMenu);
    EXPECT_TRUE(s.frmMain.SpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated);
    EXPECT_EQ(s.Logging.MaxFileSize, 10485760);
    EXPECT_EQ(s.Logging.LogRotate, 1u);
    EXPECT_EQ(s.Logging.MaxUiLogLines, 5000u);
    EXPECT_EQ(s.Logging.ConsoleFont.name, "Courier New");
    EXPECT_EQ(s.Logging.ConsoleFont.size, 8);
    EXPECT_EQ(s.Logging.ConsoleFont.style, 0u);
    // Tahoma is the font type's own default; the console font's Courier New is set by the Logging
    // group on top of it.
    EXPECT_EQ(Font().name, "Tahoma");
    EXPECT_TRUE(s.Calls.DisconnectCallOnAudioError);
    EXPECT_EQ(s.HttpQuery.Url.substr(0, 8), "https://");
    EXPECT_NE(s.HttpQuery.Url.find("/search?q=[number]"), std::string::npos);
    EXPECT_EQ(s.Messages.Ring, "pluck.wav");
    EXPECT_EQ(s.Contacts.CheckIfFileUpdatedPeriod, 60u);
    EXPECT_EQ(s.Scripts.Timer, 1000);
    EXPECT_EQ(s.Scripts.Timer2, 1000);
    EXPECT_TRUE(s.History.UsePaiForDisplayIfAvailable);
    EXPECT_EQ(s.frmContactPopup.Width, 400);
    EXPECT_EQ(s.frmTrayNotifier.Width, 213);
    EXPECT_EQ(s.frmTrayNotifier.Height, 105);
    EXPECT_EQ(s.frmTrayNotifier.ScalingPct, 100);
}

TEST(SettingsModel, GlobalInstanceCarriesTheBuiltInNames)
{
    // Built before main: the branding names must already be there.
    EXPECT_EQ(appSettings.frmMain.CustomCaption, "Vorn");
    EXPECT_EQ(appSettings.frmMain.CustomApplicationTitle, "Vorn");
    EXPECT_EQ(appSettings.Integration.Protocol, "vorn");
    EXPECT_EQ(appSettings.uaConf.accounts.size(), 1u);
}

TEST(SettingsModel, TrayNotifierDefaultsToTheScreensLowerRightCorner)
{
    Screen::SetPrimarySizeOverride({1280, 1024});
    // The position is worked out while the object is constructed, so the override can be removed
    // before the checks.
    const Settings s;
    Screen::ClearPrimarySizeOverride();
    // With the default size of 213 by 105 this gives 1067 and 887.
    EXPECT_EQ(s.frmTrayNotifier.PosX, 1280 - 213);
    EXPECT_EQ(s.frmTrayNotifier.PosY, 1024 - 105 - 32);
}

TEST(SettingsModel, CopiesShareNothing)
{
    Settings source;
    source.hotkeyConf.push_back(HotKeyConf{});
    source.hotkeyConf.back().keyCode = "VK_F5";
    source.phoneConf.push_back(PhoneConf{"plugin.so"});
    source.ScriptWindow.AddMru("a.lua");
    source.History.ListColumnWidths = {10, 20};

    Settings copy;
    // Assignment here and copy construction at the end are separate operations, so both are
    // checked.
    copy = source;
    ASSERT_TRUE(copy == source);
    // From here on just the copy is changed, in its lists, in the list inside an account and in
    // its fixed arrays. Storage shared with the source would show in the checks that follow.
    copy.hotkeyConf.front().keyCode = "VK_F6";
    copy.hotkeyConf.push_back(HotKeyConf{});
    copy.phoneConf.front().dllName = "other.so";
    copy.ScriptWindow.MRU.push_back("b.lua");
    copy.History.ListColumnWidths[0] = 99;
    copy.uaConf.accounts[0].audio_codecs.push_back("G722/16000/1");
    copy.uaConf.accounts.push_back(UaConf::Account{});
    copy.frmMain.SpeedDialWidth[3] = 200;
    copy.Ring.Bellcore[7] = "other.wav";

    EXPECT_FALSE(copy == source);
    ASSERT_EQ(source.hotkeyConf.size(), 1u);
    EXPECT_EQ(source.hotkeyConf.front().keyCode, "VK_F5");
    EXPECT_EQ(source.phoneConf.front().dllName, "plugin.so");
    EXPECT_EQ(source.ScriptWindow.MRU, std::vector<AnsiString>{"a.lua"});
    EXPECT_EQ(source.History.ListColumnWidths, (std::vector<int>{10, 20}));
    EXPECT_EQ(source.uaConf.accounts.size(), 1u);
    // The two codecs every new account starts with; the copy's account now has three.
    EXPECT_EQ(source.uaConf.accounts[0].audio_codecs.size(), 2u);
    EXPECT_EQ(source.frmMain.SpeedDialWidth[3], 105);
    EXPECT_EQ(source.Ring.Bellcore[7], "ring.wav");

    const Settings constructed(source);
    EXPECT_TRUE(constructed == source);
}

TEST(SettingsModel, ComparisonSeesEveryGroup)
{
    const Settings base;
    struct Row
    {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the rows capture nothing.
        void (*change)(Settings&);
    };
    const Row rows[] = {
        {"gui", [](Settings& s) { s.gui.scalingPct = 120; }},
        {"bitmaps", [](Settings& s) { s.frmMain.bitmaps.bmpConsoleShow = "x.bmp"; }},
        {"font style", [](Settings& s) { s.Logging.ConsoleFont.style = Font::STYLE_BOLD; }},
        {"hot-key action", [](Settings& s) { s.hotkeyConf.push_back(HotKeyConf{}); }},
        {"scripts", [](Settings& s) { s.Scripts.OnContactNoteOpen = "n.lua"; }},
        {"access mode",
         [](Settings& s) {
             s.SipAccessUrl.AccessMode = Settings::_SipAccessUrl::ACCESS_MODE_ALWAYS;
         }},
        {"engine", [](Settings& s) { s.uaConf.accounts[0].reg_server = "10.0.0.1"; }},
    };
    for (const Row& row : rows) {
        // Each row changes one field of a fresh copy, so a field that the comparison leaves out is
        // named by its own row and not hidden by another change.
        Settings changed = base;
        row.change(changed);
        EXPECT_FALSE(changed == base) << row.what;
    }
}

// Both ends are included: Names(2, 21) gives twenty names.
std::vector<AnsiString> Names(int from, int to)
{
    std::vector<AnsiString> names;
    for (int i = from; i <= to; i++)
        names.push_back("script" + std::to_string(i) + ".lua");
    return names;
}

TEST(SettingsModel, AddMruKeepsTheNewestTwentyWithoutDuplicates)
{
    Settings::_ScriptWindow w;
    for (const AnsiString& name : Names(1, 21))
        w.AddMru(name);
    // The twenty-first name pushes script1.lua out at the front; the newest stands at the back.
    EXPECT_EQ(w.MRU, Names(2, 21));

    // Re-adding the oldest moves it to the end; the count stays.
    w.AddMru("script2.lua");
    ASSERT_EQ(w.MRU.size(), 20u);
    EXPECT_EQ(w.MRU.front(), "script3.lua");
    EXPECT_EQ(w.MRU.back(), "script2.lua");

    // Exact comparison: other letter case is another file.
    w.AddMru("SCRIPT2.lua");
    // The list was full, so the new spelling pushes out script3.lua. Had case been ignored,
    // script2.lua would have been replaced and not kept at 18.
    ASSERT_EQ(w.MRU.size(), 20u);
    EXPECT_EQ(w.MRU[18], "script2.lua");
    EXPECT_EQ(w.MRU[19], "SCRIPT2.lua");
}

TEST(SettingsModel, AddMruRemovesEveryEqualEntry)
{
    // A list read from a hand-edited file may hold duplicates.
    Settings::_ScriptWindow w;
    // Assigned directly, since AddMru itself would not let the duplicates in.
    w.MRU = {"a", "b", "a", "c", "a"};
    w.AddMru("a");
    // All three equal entries go and a single one is appended, while b and c keep their order.
    EXPECT_EQ(w.MRU, (std::vector<AnsiString>{"b", "c", "a"}));
}

} // namespace
