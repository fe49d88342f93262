/*
 * Checks the JSON file that Settings writes: its exact bytes, version stamp, stored and omitted
 * fields, access mode, and what remains on disk when a write fails. The tests share a fixture that
 * pins the screen size, so that defaults derived from it match the golden file, and that can
 * collect log text. They write into a temporary directory and read the result back, as raw bytes
 * or through a JSON parser. Where a test changes process-wide state such as the umask, the locale
 * or the file size limit, it puts it back before checking the outcome.
 */
#include "config/Log.h"
#include "config/Settings.h"
#include "platform/Screen.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"
#include "vorn_build.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Built from a compile-time source directory, so the test finds the file whatever the working
// directory is.
const std::string kGolden =
    std::string(VORN_TEST_SOURCE_DIR) + "/config/data/default_settings.json";

class SettingsWrite : public ::testing::Test
{
  protected:
    // The notifier's default position comes from the screen.
    void SetUp() override { Screen::SetPrimarySizeOverride({1920, 1080}); }
    void TearDown() override
    {
        // The override and the log callback live in process-wide objects. The callback captures
        // this fixture, so it must be dropped before the fixture is destroyed, or a later log
        // message would write into a dead string.
        Screen::ClearPrimarySizeOverride();
        CLog::Instance()->callbackLog = nullptr;
    }

    static Json::Value Parse(const std::string& text)
    {
        Json::Value root;
        Json::Reader reader;
        EXPECT_TRUE(reader.parse(text, root)) << text;
        return root;
    }

    // Permission bits without the file type. A failed stat gives 0, which cannot equal the 0600
    // the tests expect, so a missing file fails the comparison.
    static unsigned Mode(const std::string& path)
    {
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            return 0;
        return st.st_mode & 07777;
    }

    // Collects what the write logs.
    void CaptureLog()
    {
        logged.clear();
        // Appends, because one write may log several messages. Calling CaptureLog again empties
        // the text, so each failure case sees only its own messages.
        CLog::Instance()->callbackLog = [this](const char* text) { logged += text; };
    }

    std::string logged;
};

TEST_F(SettingsWrite, DefaultFileMatchesTheGoldenFileByteForByte)
{
    const std::string golden = ReadFileBytes(kGolden);
    // An empty golden text would let the line-ending loop below pass without checking anything.
    ASSERT_FALSE(golden.empty()) << kGolden;
    // No byte-order mark, CR LF only.
    EXPECT_NE(golden.substr(0, 3), "\xEF\xBB\xBF");
    for (size_t i = 0; i < golden.size(); i++) {
        if (golden[i] == '\n') {
            // The i > 0 test comes first so that an LF at the very start fails instead of reading
            // before the string.
            ASSERT_TRUE(i > 0 && golden[i - 1] == '\r') << "bare LF at " << i;
        }
    }

    TempDir dir;
    Settings s;
    ASSERT_EQ(s.Write(dir.file("vorn.json")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("vorn.json")), golden);

    // The same bytes whatever the user's number format.
    std::string why;
    if (!UseDecimalCommaLocale(why))
        GTEST_SKIP() << why;
    Settings again;
    // The result and the bytes are only stored here. A failing ASSERT returns from the test, so it
    // has to wait until the C locale is back, or the comma locale would leak into later tests.
    const int rc = again.Write(dir.file("comma.json"));
    const std::string comma = ReadFileBytes(dir.file("comma.json"));
    RestoreCLocale();
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(comma, golden);
}

TEST_F(SettingsWrite, InfoCarriesTheRunningVersion)
{
    TempDir dir;
    Settings s;
    ASSERT_EQ(s.Write(dir.file("s.json")), 0);
    const unsigned ms = (VORN_VERSION_MAJOR << 16) | VORN_VERSION_MINOR;
    const unsigned ls = (VORN_VERSION_RELEASE << 16) | VORN_VERSION_BUILD;
    EXPECT_EQ(s.info.FileVersionMS, ms);
    EXPECT_EQ(s.info.FileVersionLS, ls);
    // Newer than the ring-path migration's threshold 0.1.59.5.
    EXPECT_TRUE(ms > 1 || (ms == 1 && ls >= 0x3B0005));
    const Json::Value root = Parse(ReadFileBytes(dir.file("s.json")));
    EXPECT_EQ(root["info"]["FileVersionMS"].asUInt(), ms);
    EXPECT_EQ(root["info"]["FileVersionLS"].asUInt(), ls);
}

TEST_F(SettingsWrite, ListsAndHiddenFields)
{
    TempDir dir;
    Settings s;
    HotKeyConf hk;
    hk.keyCode = "VK_F5";
    // Set in memory but expected to be absent from the file; the exact member list below proves
    // it.
    hk.vk = 0x74;
    hk.modifiers = HotKeyConf::MOD_CTRL;
    hk.action = {HotKeyConf::Action::TYPE_BUTTON, 12};
    s.hotkeyConf.push_back(hk);
    s.phoneConf.push_back(PhoneConf{"phone.so"});
    s.uaConf.accounts[0].hide_pwd = true;
    s.uaConf.accounts[0].pwd = "secret";
    ASSERT_EQ(s.Write(dir.file("s.json")), 0);

    const std::string text = ReadFileBytes(dir.file("s.json"));
    // Searches the whole text, so the password is caught under whatever key it might appear.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    const Json::Value root = Parse(text);
    ASSERT_TRUE(root["hotkeyConf"].isArray());
    ASSERT_EQ(root["hotkeyConf"].size(), 1u);
    const Json::Value& key = root["hotkeyConf"][0];
    // JsonCpp returns member names in sorted order, hence the alphabetical list.
    EXPECT_EQ(key.getMemberNames(),
              (std::vector<std::string>{"action", "global", "keyCode", "modifiers"}));
    EXPECT_EQ(key["keyCode"].asString(), "VK_F5");
    EXPECT_EQ(key["modifiers"].asInt(), 2);
    EXPECT_EQ(key["action"]["type"].asInt(), 2);
    EXPECT_EQ(key["action"]["id"].asInt(), 12);
    ASSERT_EQ(root["phoneConf"].size(), 1u);
    EXPECT_EQ(root["phoneConf"][0]["dllName"].asString(), "phone.so");
    const Json::Value& account = root["Accounts"][0];
    EXPECT_FALSE(account.isMember("pwd"));
    EXPECT_TRUE(account["hide_pwd"].asBool());
    // The notifier's fixed size is not stored.
    EXPECT_FALSE(root["frmTrayNotifier"].isMember("Width"));
    EXPECT_FALSE(root["frmTrayNotifier"].isMember("Height"));
}

TEST_F(SettingsWrite, FileIsForTheOwnerOnly)
{
    TempDir dir;
    const std::string file = dir.file("s.json");
    Settings s;
    const mode_t old = umask(0); // the most permissive umask must not matter
    const int rc = s.Write(file);
    // The umask belongs to the process, so it is restored before an assertion can leave the test.
    umask(old);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Mode(file), 0600u);

    // An older, readable file is tightened on the next write.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(s.Write(file), 0);
    EXPECT_EQ(Mode(file), 0600u);
}

TEST_F(SettingsWrite, FailedWriteIsReportedAndKeepsTheOldFile)
{
    TempDir dir;
    Settings s;
    s.gui.scalingPct = 200;

    // The directory is missing.
    CaptureLog();
    const std::string missing = dir.path() + "/no/such/dir/s.json";
    EXPECT_NE(s.Write(missing), 0);
    EXPECT_NE(logged.find(missing), std::string::npos) << logged;
    EXPECT_NE(access(missing.c_str(), F_OK), 0);

    // The name is taken by a directory.
    CaptureLog();
    ASSERT_EQ(mkdir(dir.file("taken").c_str(), 0700), 0);
    EXPECT_NE(s.Write(dir.file("taken")), 0);
    EXPECT_NE(logged.find("taken"), std::string::npos) << logged;

    // The disk fills up part-way: the old file stays whole.
    const std::string file = dir.file("s.json");
    ASSERT_TRUE(WriteFileBytes(file, "{ \"old\" : true }"));
    {
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        // Only the soft limit drops, so it can be raised again without privileges. It must stay
        // below the size of the settings file, or the write would succeed.
        small.rlim_cur = 512;
        // Crossing the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write call fails with EFBIG instead, much like a full disk.
        void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        CaptureLog();
        const int rc = s.Write(file);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
        EXPECT_NE(rc, 0);
        EXPECT_NE(logged.find("s.json"), std::string::npos) << logged;
    }
    EXPECT_EQ(ReadFileBytes(file), "{ \"old\" : true }");
    // No temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"s.json", "taken"}));

    // A directory the program may not write to (root writes anywhere:
    // checked as a user without privileges, who must hear of the failure).
    {
        const std::string locked = dir.file("locked");
        ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
        ASSERT_TRUE(WriteFileBytes(locked + "/s.json", "old"));
        for (const std::string& p : {dir.path(), locked, locked + "/s.json"})
            ASSERT_TRUE(GiveToUnprivileged(p)) << p;
        // Mode 0500 lets the owner list and enter the directory but not create, rename or remove
        // entries in it. It is set last, after the old file has been created inside.
        ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
        CaptureLog();
        // The callback returns 0 only if the write failed and something was logged, so a silent
        // failure counts as an error too.
        EXPECT_EQ(0, RunUnprivileged([&] {
                      return s.Write(locked + "/s.json") != 0 && !logged.empty() ? 0 : 1;
                  }));
        chmod(locked.c_str(), 0700);
        EXPECT_EQ(ReadFileBytes(locked + "/s.json"), "old");
    }
}

} // namespace
