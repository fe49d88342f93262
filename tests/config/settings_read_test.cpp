/*
 * Checks how JSON is merged into Settings, from a file through Read or from a string through
 * UpdateFromText, and that what Write stores reads back the same. A document acts as a patch: it
 * is laid over the values already there, numbers outside their range are passed over, and a key
 * that fails does not stop the others. The result is 0 for a merged document, 1 if a value or the
 * root could not be taken, and 2 if the text is no JSON, which leaves the object untouched. The
 * order of merging matters: a position is checked against the size merged before it, and the ring
 * path against the version merged before it.
 */
#include "config/KeybKeys.h"
#include "config/Settings.h"
#include "platform/Screen.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Range checks depend on the screen; pin it for every test here.
class SettingsRead : public ::testing::Test
{
  protected:
    void SetUp() override { Screen::SetPrimarySizeOverride({1920, 1080}); }
    void TearDown() override { Screen::ClearPrimarySizeOverride(); }
};

TEST_F(SettingsRead, TextThatIsNotJsonGives2AndChangesNothing)
{
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.file("empty.json"), ""));
    ASSERT_TRUE(WriteFileBytes(dir.file("brace.json"), "{"));
    ASSERT_TRUE(
        WriteFileBytes(dir.file("cut.json"), "{\r\n   \"gui\" : {\r\n      \"scalingPct\" : 2"));
    // Comparable with the objects below because the fixture pins the screen, from which the tray
    // notifier's default position is derived.
    const Settings defaults;
    for (const char* name : {"missing.json", "empty.json", "brace.json", "cut.json"}) {
        Settings s;
        EXPECT_EQ(s.Read(dir.file(name)), 2) << name;
        EXPECT_TRUE(s == defaults) << name;
        EXPECT_EQ(s.gui.scalingPct, 100) << name;
    }
    // One object goes through all the failing calls, so a trace left by any of them would show in
    // the comparison at the end.
    Settings s;
    EXPECT_EQ(s.Read(""), 2);
    EXPECT_EQ(s.Read(dir.path()), 2); // a directory is no file
    EXPECT_EQ(s.UpdateFromText(""), 2);
    EXPECT_EQ(s.UpdateFromText("not json"), 2);
    EXPECT_TRUE(s == defaults);
}

TEST_F(SettingsRead, PatchChangesOnlyWhatItNames)
{
    Settings s;
    // Bold and italic are set so that the one exception shows: the patch does not name the font,
    // yet its style is cleared.
    s.Logging.ConsoleFont.style = Font::STYLE_BOLD | Font::STYLE_ITALIC;
    s.History.ListColumnWidths = {1, 2, 3};
    s.hotkeyConf.push_back(HotKeyConf{});
    // Copied after the lists were filled, so the comparison also shows that they outlive a patch
    // that does not name them.
    Settings expected = s;
    expected.frmMain.AlwaysOnTop = true;
    // The console font's style flags read false when missing.
    expected.Logging.ConsoleFont.style = 0;

    EXPECT_EQ(s.UpdateFromText("{\"frmMain\":{\"AlwaysOnTop\":true}}"), 0);
    EXPECT_TRUE(s == expected);
    EXPECT_EQ(s.History.ListColumnWidths, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.hotkeyConf.size(), 1u);

    // An empty object is a valid document with nothing in it, hence 0 and not 2. The font style
    // was already cleared by the call before, so nothing changes any more.
    EXPECT_EQ(s.UpdateFromText("{}"), 0);
    EXPECT_TRUE(s == expected);
}

// A patch for a new object, the result UpdateFromText must return for it, and a check of the
// fields it may have touched.
struct RangeRow
{
    const char* patch;
    int result;
    std::function<bool(const Settings&)> check;
};

TEST_F(SettingsRead, RangesAndTypes)
{
    using S = Settings;
    // Most limits are tried from both sides. A number out of range keeps the old value and still
    // gives 0, while a type that cannot be taken mostly gives 1. On the pinned screen the window
    // may be 1920 + 20 = 1940 wide and 1080 - 12 = 1068 high. A window of 1000 by 500 may stand at
    // 920, 548, since 920 + 1000 = 1920 and 548 + 500 = 1080 - 32; one pixel more is refused.
    const RangeRow rows[] = {
        {R"({"gui":{"scalingPct":500}})", 0, [](const S& s) { return s.gui.scalingPct == 500; }},
        {R"({"gui":{"scalingPct":501}})", 0, [](const S& s) { return s.gui.scalingPct == 100; }},
        {R"({"gui":{"scalingPct":49}})", 0, [](const S& s) { return s.gui.scalingPct == 100; }},
        {R"({"gui":{"scalingPct":"120"}})", 1, [](const S& s) { return s.gui.scalingPct == 100; }},
        {R"({"frmMain":{"SpeedDialWidth":80}})", 0,
         [](const S& s) {
             // A single number in place of the array is taken for all columns.
             for (int w : s.frmMain.SpeedDialWidth)
                 if (w != 80)
                     return false;
             return true;
         }},
        {R"({"frmMain":{"SpeedDialWidth":[90,30,500]}})", 0,
         [](const S& s) {
             // In an array each width is judged on its own: 90 is taken, 30 is too small and 500
             // too large, and the columns that the array does not reach keep 105 as well.
             if (s.frmMain.SpeedDialWidth[0] != 90)
                 return false;
             for (size_t i = 1; i < s.frmMain.SpeedDialWidth.size(); i++)
                 if (s.frmMain.SpeedDialWidth[i] != 105)
                     return false;
             return true;
         }},
        {R"({"frmMain":{"SpeedDialWidth":[50,50,50,50,50,50,50,50,50,50,50,50,50,50]}})", 0,
         [](const S& s) { return s.frmMain.SpeedDialWidth[11] == 50; }},
        {R"({"frmMain":{"SpeedDialWidth":401}})", 0,
         [](const S& s) { return s.frmMain.SpeedDialWidth[5] == 105; }},
        {R"({"frmMain":{"SpeedDialWidth":80.0}})", 0,
         [](const S& s) { return s.frmMain.SpeedDialWidth[5] == 105; }},
        {R"({"frmMain":{"SpeedDialWidth":"80"}})", 0,
         [](const S& s) { return s.frmMain.SpeedDialWidth[5] == 105; }},
        {R"({"frmMain":{"SpeedDialSize":11}})", 0,
         [](const S& s) { return s.frmMain.SpeedDialSize == 11; }},
        {R"({"frmMain":{"SpeedDialSize":12}})", 0,
         [](const S& s) { return s.frmMain.SpeedDialSize == 1; }},
        {R"({"frmMain":{"SpeedDialSize":-1}})", 1,
         [](const S& s) { return s.frmMain.SpeedDialSize == 1; }},
        {R"({"frmMain":{"AppWidth":1940,"AppHeight":1068}})", 0,
         [](const S& s) { return s.frmMain.AppWidth == 1940 && s.frmMain.AppHeight == 1068; }},
        {R"({"frmMain":{"AppWidth":1941,"AppHeight":1069}})", 0,
         [](const S& s) { return s.frmMain.AppWidth == 273 && s.frmMain.AppHeight == 425; }},
        {R"({"frmMain":{"AppWidth":249,"AppHeight":199}})", 0,
         [](const S& s) { return s.frmMain.AppWidth == 273 && s.frmMain.AppHeight == 425; }},
        // The position is checked against the size merged just before it.
        {R"({"frmMain":{"AppWidth":1000,"AppPositionX":920,"AppHeight":500,"AppPositionY":548}})",
         0,
         [](const S& s) { return s.frmMain.AppPositionX == 920 && s.frmMain.AppPositionY == 548; }},
        {R"({"frmMain":{"AppWidth":1000,"AppPositionX":921,"AppHeight":500,"AppPositionY":549}})",
         0,
         [](const S& s) { return s.frmMain.AppPositionX == 30 && s.frmMain.AppPositionY == 30; }},
        {R"({"frmMain":{"AppPositionX":-1,"AppPositionY":-1}})", 0,
         [](const S& s) { return s.frmMain.AppPositionX == 30 && s.frmMain.AppPositionY == 30; }},
        // A position so large that adding the size would pass the largest int
        // is far off the screen, not wrapped back onto it.
        {R"({"frmMain":{"AppPositionX":2147483647,"AppPositionY":2147483600}})", 0,
         [](const S& s) { return s.frmMain.AppPositionX == 30 && s.frmMain.AppPositionY == 30; }},
        {R"({"frmTrayNotifier":{"PosX":1707,"PosY":943,"ScalingPct":50}})", 0,
         [](const S& s) {
             // The last position that fits the default size: 1707 + 213 = 1920 and 943 + 105 =
             // 1048, which is 1080 - 32. The scaling of 50 is the smallest one taken.
             return s.frmTrayNotifier.PosX == 1707 && s.frmTrayNotifier.PosY == 943 &&
                    s.frmTrayNotifier.ScalingPct == 50;
         }},
        {R"({"frmTrayNotifier":{"PosX":1708,"PosY":944,"ScalingPct":501}})", 0,
         [](const S& s) {
             // One pixel further on either axis is refused. The 10 is the value that the loop
             // below sets before the merge.
             return s.frmTrayNotifier.PosX == 10 && s.frmTrayNotifier.PosY == 10 &&
                    s.frmTrayNotifier.ScalingPct == 100;
         }},
        {R"({"frmTrayNotifier":{"PosX":2147483647,"PosY":2147483600}})", 0,
         [](const S& s) { return s.frmTrayNotifier.PosX == 10 && s.frmTrayNotifier.PosY == 10; }},
        {R"({"frmTrayNotifier":{"PosX":-1,"PosY":-1,"ScalingPct":49}})", 0,
         [](const S& s) {
             return s.frmTrayNotifier.PosX == 10 && s.frmTrayNotifier.PosY == 10 &&
                    s.frmTrayNotifier.ScalingPct == 100;
         }},
        {R"({"frmContactPopup":{"PosX":-5000,"Width":0}})", 0,
         [](const S& s) {
             // The contact popup has no such limits: a place far off the screen and a width of 0
             // are both taken as given.
             return s.frmContactPopup.PosX == -5000 && s.frmContactPopup.Width == 0;
         }},
        {R"({"Logging":{"MaxFileSize":1048576000,"LogRotate":5}})", 0,
         [](const S& s) {
             // The largest values taken, 1048576000 being 1000 times 1048576. The next row goes
             // one above each, and both fall back to their defaults.
             return s.Logging.MaxFileSize == 1048576000 && s.Logging.LogRotate == 5;
         }},
        {R"({"Logging":{"MaxFileSize":1048576001,"LogRotate":6}})", 0,
         [](const S& s) { return s.Logging.MaxFileSize == 10485760 && s.Logging.LogRotate == 1; }},
        {R"({"Logging":{"MaxUiLogLines":-1}})", 0,
         [](const S& s) { return s.Logging.MaxUiLogLines == 0xFFFFFFFFu; }},
        {R"({"Logging":{"ConsoleFont":{"name":"Mono","size":-3,"bold":true,"underline":true}}})", 0,
         [](const S& s) {
             // The separate flags are joined into one bit mask, where italic stays off because the
             // patch does not name it. A negative size is taken as it is.
             return s.Logging.ConsoleFont.name == "Mono" && s.Logging.ConsoleFont.size == -3 &&
                    s.Logging.ConsoleFont.style == (Font::STYLE_BOLD | Font::STYLE_UNDERLINE);
         }},
        {R"({"HttpQuery":{"OpenMode":2},"SipAccessUrl":{"AccessMode":1}})", 0,
         [](const S& s) { return s.HttpQuery.OpenMode == 2 && s.SipAccessUrl.AccessMode == 1; }},
        {R"({"HttpQuery":{"OpenMode":3},"SipAccessUrl":{"AccessMode":-1}})", 0,
         [](const S& s) { return s.HttpQuery.OpenMode == 0 && s.SipAccessUrl.AccessMode == 0; }},
        {R"({"Scripts":{"Timer":1,"Timer2":0}})", 0,
         [](const S& s) { return s.Scripts.Timer == 1 && s.Scripts.Timer2 == 1000; }},
        {R"({"Ring":{"Bellcore":["a.wav","","c.wav"]}})", 0,
         [](const S& s) {
             // An empty name leaves its entry at the default, and so does a missing one. In the
             // row after this, nine names are given: the eighth lands at index 7, and the ninth
             // must not disturb it.
             return s.Ring.Bellcore[0] == "a.wav" && s.Ring.Bellcore[1] == "ring.wav" &&
                    s.Ring.Bellcore[2] == "c.wav" && s.Ring.Bellcore[3] == "ring.wav";
         }},
        {R"({"Ring":{"Bellcore":["1","2","3","4","5","6","7","8","9"]}})", 0,
         [](const S& s) { return s.Ring.Bellcore[7] == "8"; }},
        {R"({"Ring":{"Bellcore":[7]}})", 1,
         [](const S& s) { return s.Ring.Bellcore[0] == "ring.wav"; }},
        {R"({"Contacts":{"File":"c.json","CheckIfFileUpdatedPeriod":5}})", 0,
         [](const S& s) {
             return s.Contacts.File == "c.json" && s.Contacts.CheckIfFileUpdatedPeriod == 5;
         }},
        {R"({"Display":{"UserOnlyClip":true},"Calls":{"ExtraHeaderLines":"X-A: 1"}})", 0,
         [](const S& s) { return s.Display.UserOnlyClip && s.Calls.ExtraHeaderLines == "X-A: 1"; }},
        {R"({"Integration":{"Protocol":"tel"},"Messages":{"Ring":"m.wav"}})", 0,
         [](const S& s) { return s.Integration.Protocol == "tel" && s.Messages.Ring == "m.wav"; }},
        {R"({"frmMain":{"CustomCaption":5}})", 1,
         [](const S& s) { return s.frmMain.CustomCaption == "Vorn"; }},
        // Groups of the wrong type count as absent.
        {R"({"gui":[1],"frmMain":7,"Logging":"x","Scripts":{"Timer":5}})", 0,
         [](const S& s) { return s.gui.scalingPct == 100 && s.Scripts.Timer == 5; }},
        // A root that is not an object is not a settings document.
        {R"([{"gui":{"scalingPct":200}}])", 1, [](const S& s) { return s.gui.scalingPct == 100; }},
        // A failed key keeps its value; every other key, before and after it
        // in the merge order, is merged.
        {R"({"Scripts":{"Timer":5},"Logging":{"LogToFile":true,"LogRotate":-1,"MaxUiLogLines":7},"gui":{"scalingPct":200},"Calls":{"ExtraHeaderLines":"X"}})",
         1,
         [](const S& s) {
             // LogRotate alone stays at its default, while the keys beside it in the same group
             // and the groups around it are taken. The result of 1 is what tells the caller about
             // the failure.
             return s.gui.scalingPct == 200 && s.Logging.LogToFile &&
                    s.Logging.MaxUiLogLines == 7 && s.Logging.LogRotate == 1 &&
                    s.Calls.ExtraHeaderLines == "X" && s.Scripts.Timer == 5;
         }},
    };
    for (const RangeRow& row : rows) {
        // Each row starts from new defaults. On this screen the default tray position is 1920 -
        // 213 = 1707 and 1080 - 105 - 32 = 943, the very numbers one of the rows sets.
        Settings s;
        // Away from the screen-derived default, so a taken value shows.
        s.frmTrayNotifier.PosX = 10;
        s.frmTrayNotifier.PosY = 10;
        EXPECT_EQ(s.UpdateFromText(row.patch), row.result) << row.patch;
        EXPECT_TRUE(row.check(s)) << row.patch;
    }
}

TEST_F(SettingsRead, LogRotateFailureKeepsTheEngineGroupsMergedBeforeIt)
{
    Settings s;
    // A negative number cannot be taken for the unsigned LogRotate, which gives 1. The three
    // groups named before it must have reached the object nevertheless.
    EXPECT_EQ(s.UpdateFromText(R"({"uaConf":{"autoAnswer":true},"Accounts":[{"user":"42"}],)"
                               R"("phoneConf":[{"dllName":"p.so"}],"Logging":{"LogRotate":-1}})"),
              1);
    EXPECT_TRUE(s.uaConf.autoAnswer);
    EXPECT_EQ(s.uaConf.accounts[0].user, "42");
    ASSERT_EQ(s.phoneConf.size(), 1u);
    EXPECT_EQ(s.phoneConf.front().dllName, "p.so");
}

TEST_F(SettingsRead, RingPathMigrationUsesTheVersionAsMerged)
{
    // The alert path names "nullaudio", the ring path "portaudio".
    const std::string paths = R"("uaConf":{"audioCfgAlert":{"mod":"nullaudio","dev":"alert-dev"},)"
                              R"("audioCfgRing":{"mod":"portaudio","dev":"ring-dev"}})";
    struct Row
    {
        const char* what;
        // They show which version counts if the patch brings none of its own.
        unsigned initialMs, initialLs; // info before the read
        // Ends with a comma when it is not empty, as it is pasted in front of the paths.
        std::string info;              // the document's "info", or ""
        const char* ringMod;
        const char* ringDev;
    };
    const Row rows[] = {
        {"no info anywhere", 0, 0, "", "nullaudio", "alert-dev"},
        {"file of 0.1.59.4", 0, 0, R"("info":{"FileVersionMS":1,"FileVersionLS":3866628},)",
         "nullaudio", "alert-dev"},
        {"file of 0.1.59.5", 0, 0, R"("info":{"FileVersionMS":1,"FileVersionLS":3866629},)",
         "portaudio", "ring-dev"},
        {"file of 0.2.0.0", 0, 0, R"("info":{"FileVersionMS":2,"FileVersionLS":0},)", "portaudio",
         "ring-dev"},
        // A patch without "info" over settings read from a new file.
        {"patch over new settings", 2, 0, "", "portaudio", "ring-dev"},
        {"patch over old settings", 1, 0, "", "nullaudio", "alert-dev"},
    };
    for (const Row& row : rows) {
        Settings s;
        // With "info" in the patch these numbers are replaced before the ring path is looked at;
        // without it they decide.
        s.info.FileVersionMS = row.initialMs;
        s.info.FileVersionLS = row.initialLs;
        EXPECT_EQ(s.UpdateFromText("{" + row.info + paths + "}"), 0) << row.what;
        // Compares the characters, where a plain comparison of two C strings would compare
        // addresses.
        EXPECT_STREQ(s.uaConf.audioCfgRing.mod, row.ringMod) << row.what;
        EXPECT_STREQ(s.uaConf.audioCfgRing.dev, row.ringDev) << row.what;
    }
}

TEST_F(SettingsRead, AccountsAreCutToOne)
{
    Settings s;
    s.uaConf.accounts.resize(3);
    s.uaConf.accounts[0].user = "keep";
    // Even an empty array cuts the list to one account. The first keeps its values, because the
    // patch has nothing to put there.
    EXPECT_EQ(s.UpdateFromText(R"({"Accounts":[]})"), 0);
    ASSERT_EQ(s.uaConf.accounts.size(), 1u);
    EXPECT_EQ(s.uaConf.accounts[0].user, "keep");

    EXPECT_EQ(
        s.UpdateFromText(R"({"Accounts":[{"user":"first","reg_expires":60},{"user":"second"}]})"),
        0);
    ASSERT_EQ(s.uaConf.accounts.size(), 1u);
    EXPECT_EQ(s.uaConf.accounts[0].user, "first");
    EXPECT_EQ(s.uaConf.accounts[0].reg_expires, 60);
    // The patch gives no password, so the one already in the first account stays; the second
    // account of the patch is dropped.
    EXPECT_EQ(s.uaConf.accounts[0].pwd, "8713");
}

TEST_F(SettingsRead, HotKeysTakeTheArraysLength)
{
    Settings s;
    HotKeyConf kept;
    kept.keyCode = "VK_F1";
    kept.vk = 0x70;
    // Three equal entries, so it shows below which are kept, changed or cut off.
    s.hotkeyConf = {kept, kept, kept};

    EXPECT_EQ(
        s.UpdateFromText(
            R"({"hotkeyConf":["x",{"keyCode":"VK_F5","modifiers":2,"global":true,"action":{"type":258,"id":7}}]})"),
        0);
    // The array's length decides, so three entries become two. Its first element is no object and
    // leaves the entry at that place as it was, without counting as a failure.
    ASSERT_EQ(s.hotkeyConf.size(), 2u);
    EXPECT_TRUE(s.hotkeyConf.front() == kept);
    const HotKeyConf& hk = s.hotkeyConf.back();
    EXPECT_EQ(hk.keyCode, "VK_F5");
    // The patch gives just the key's name; the code is looked up from it.
    EXPECT_EQ(hk.vk, 0x74);
    EXPECT_EQ(hk.modifiers, HotKeyConf::MOD_CTRL);
    EXPECT_TRUE(hk.global);
    // 258 is 256 + 2, so 2 is left in the low byte.
    EXPECT_EQ(hk.action.type, 2); // stored in one byte
    EXPECT_EQ(hk.action.id, 7);

    // Grown entries start as defaults; an unknown name has no code.
    EXPECT_EQ(s.UpdateFromText(R"({"hotkeyConf":[{},{},{"keyCode":"VK_NOPE"}]})"), 0);
    ASSERT_EQ(s.hotkeyConf.size(), 3u);
    EXPECT_EQ(s.hotkeyConf.back().keyCode, "VK_NOPE");
    EXPECT_EQ(s.hotkeyConf.back().vk, -1);
    // The patch names no modifiers for this entry, so 7 is what a new HotKeyConf starts with.
    EXPECT_EQ(s.hotkeyConf.back().modifiers, 7);

    // A missing key and an empty array are different things: the first leaves the list alone, the
    // second, below, empties it.
    EXPECT_EQ(s.UpdateFromText(R"({"gui":{}})"), 0);
    EXPECT_EQ(s.hotkeyConf.size(), 3u);
    EXPECT_EQ(s.UpdateFromText(R"({"hotkeyConf":[]})"), 0);
    EXPECT_TRUE(s.hotkeyConf.empty());
}

TEST_F(SettingsRead, PluginsTakeTheArraysLength)
{
    Settings s;
    s.phoneConf = {PhoneConf{"a.so"}, PhoneConf{"b.so"}, PhoneConf{"c.so"}};
    // The number 5 is no plug-in entry, so the first one keeps its name; the second is renamed and
    // the third is cut off.
    EXPECT_EQ(s.UpdateFromText(R"({"phoneConf":[5,{"dllName":"x.so"}]})"), 0);
    ASSERT_EQ(s.phoneConf.size(), 2u);
    EXPECT_EQ(s.phoneConf.front().dllName, "a.so");
    EXPECT_EQ(s.phoneConf.back().dllName, "x.so");
    // An object in place of the array counts as absent, so the list stays.
    EXPECT_EQ(s.UpdateFromText(R"({"phoneConf":{}})"), 0);
    EXPECT_EQ(s.phoneConf.size(), 2u);
    EXPECT_EQ(s.UpdateFromText(R"({"phoneConf":[]})"), 0);
    EXPECT_TRUE(s.phoneConf.empty());
}

TEST_F(SettingsRead, ListsReplaceTheirContent)
{
    Settings s;
    s.History.ListColumnWidths = {1, 2, 3, 4};
    s.ScriptWindow.MRU = {"old1", "old2", "old3"};
    std::string mru;
    // Builds "f0" to "f24" with a comma before each but the first, which is five more than the
    // list may hold.
    for (int i = 0; i < 25; i++)
        mru += std::string(i ? "," : "") + "\"f" + std::to_string(i) + "\"";
    EXPECT_EQ(
        s.UpdateFromText(R"({"History":{"ListColumnWidths":[80,120]},"ScriptWindow":{"MRU":[)" +
                         mru + "]}}"),
        0);
    EXPECT_EQ(s.History.ListColumnWidths, (std::vector<int>{80, 120}));
    // Here the first twenty are kept and the rest is dropped, whereas AddMru drops from the front.
    ASSERT_EQ(s.ScriptWindow.MRU.size(), 20u);
    EXPECT_EQ(s.ScriptWindow.MRU.front(), "f0");
    EXPECT_EQ(s.ScriptWindow.MRU.back(), "f19");

    // Non-strings keep their entry; missing entries are added empty.
    s.ScriptWindow.MRU = {"a", "b"};
    EXPECT_EQ(s.UpdateFromText(R"({"ScriptWindow":{"MRU":[1,"y",null],"LastDir":"/tmp"}})"), 0);
    // The number at index 0 leaves "a" in place, and the null at index 2 has no old entry to fall
    // back on and so becomes an empty string.
    EXPECT_EQ(s.ScriptWindow.MRU, (std::vector<AnsiString>{"a", "y", ""}));
    EXPECT_EQ(s.ScriptWindow.LastDir, "/tmp");
}

TEST_F(SettingsRead, WriteThenReadGivesTheSameSettings)
{
    TempDir dir;
    // The numbers set below lie inside the ranges checked on reading; one outside would come back
    // as its default, and the comparison would fail.
    Settings written;
    written.gui.scalingPct = 150;
    written.frmMain.AppWidth = 600;
    written.frmMain.AppPositionX = 100;
    written.frmMain.SpeedDialWidth[4] = 222;
    written.frmMain.bitmaps.bmpBtnBackspace = "bs.bmp";
    // Quotes and the backslash have to be escaped in JSON, and the last two bytes are one UTF-8
    // letter, which must not be split or changed.
    written.frmMain.CustomCaption = "Caption \"quoted\" \\ and \xC3\xA9";
    written.frmTrayNotifier.PosX = 5;
    written.Logging.ConsoleFont.style = Font::STYLE_ITALIC;
    written.Logging.MaxUiLogLines = 123;
    // The line break between the two headers has to survive as well, though JSON text cannot hold
    // it unescaped.
    written.Calls.ExtraHeaderLines = "X-One: 1\r\nX-Two: 2";
    written.Ring.Bellcore[2] = "dr3.wav";
    written.HttpQuery.OpenMode = Settings::_HttpQuery::OPEN_MODE_INCOMING;
    written.History.ListColumnWidths = {80, 120, 60};
    written.Scripts.OnTimer2 = "t2.lua";
    written.Scripts.Timer2 = 250;
    written.ScriptWindow.AddMru("one.lua");
    written.ScriptWindow.AddMru("two.lua");
    HotKeyConf hk;
    hk.keyCode = "VK_F5";
    // Reading looks the code up by the key's name, so both have to agree here.
    hk.vk = Keybkeys::CodeByName("VK_F5");
    hk.modifiers = HotKeyConf::MOD_ALT;
    hk.global = true;
    hk.action = {HotKeyConf::Action::TYPE_BUTTON, 17};
    // The second entry holds nothing but defaults, yet it has to be written too, or the list would
    // come back shorter.
    written.hotkeyConf = {hk, HotKeyConf{}};
    written.phoneConf = {PhoneConf{"one.so"}, PhoneConf{"two.so"}};
    written.uaConf.accounts[0].reg_server = "sip.example.net";
    written.uaConf.autoAnswer = true;
    // 4.5 has an exact binary form, so turning it into text and back loses nothing.
    written.uaConf.audioAgcRx.maxGain = 4.5;

    const std::string file = dir.file("settings.json");
    ASSERT_EQ(written.Write(file), 0);
    Settings read;
    ASSERT_EQ(read.Read(file), 0);
    EXPECT_TRUE(read == written);
    // Fields the engine comparison skips travel too.
    EXPECT_TRUE(read.uaConf.autoAnswer);

    // The second write is byte for byte the first.
    const std::string again = dir.file("again.json");
    // Written from the object that was read, not from the first one, so a value lost or altered on
    // the way would change the text, even one that the comparison does not look at.
    ASSERT_EQ(read.Write(again), 0);
    EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(file));
}

} // namespace
