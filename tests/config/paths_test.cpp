/*
 * Checks how the program's file locations and names are worked out: an executable path and a
 * requested profile directory become the folders and file names for settings, logs, contacts and
 * the like, and a string table may replace the built-in branding names. Both parts keep state that
 * outlives a single test, so the fixtures set known values before a test and put them back after
 * it. The executable path has to be set before SetProfileDir is called, because an empty directory
 * is resolved from it at that moment.
 */
#include "config/Branding.h"
#include "config/Paths.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PathsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The bin folder must really exist, since an empty profile directory resolves to it only
        // while it can be written to. The program file itself is not created; its path is enough.
        mkdir(tmp.file("bin").c_str(), 0755);
        Paths::SetExecutablePath(tmp.file("bin/phone.bin"));
    }
    void TearDown() override
    {
        // An empty path removes the override, after which the path of the running test program is
        // used again.
        Paths::SetExecutablePath("");
        Paths::profileDir.clear();
    }
    TempDir tmp;
};

TEST_F(PathsTest, SetProfileDirTrimsAndDropsOneSlash)
{
    const std::string exeDir = tmp.file("bin");
    struct Case
    {
        std::string given;
        std::string stored;
    };
    // Blanks, tabs and line ends around the text are cut first, then a single trailing slash. So
    // "/data/prof//" keeps one slash and "//" becomes "/", while " / " shrinks to nothing and
    // gives the executable's folder like an empty value.
    const Case cases[] = {
        {"  /data/prof/ \t", "/data/prof"},
        {"/data/prof//", "/data/prof/"},
        {"\r\n/data/prof\n", "/data/prof"},
        {"/data/my prof", "/data/my prof"},
        {"relative/dir/", "relative/dir"},
        {"", exeDir},
        {"   ", exeDir},
        {"/", exeDir},
        {" / ", exeDir},
        {"//", "/"},
    };
    for (const Case& c : cases) {
        Paths::SetProfileDir(c.given);
        EXPECT_EQ(Paths::GetProfileDir(), c.stored) << "given '" << c.given << "'";
        // The member already holds the resolved directory, so reading it directly gives the same
        // as the getter.
        EXPECT_EQ(Paths::profileDir, c.stored);
    }
}

TEST_F(PathsTest, FilesDerivedFromProfileAndExecutableName)
{
    Paths::SetProfileDir("/data/prof");
    EXPECT_EQ(Paths::GetImgFile("btn.bmp"), "/data/prof/img/btn.bmp");
    // The stem is the executable's file name without its extension: phone.bin gives phone, and
    // each file adds its own ending to it.
    EXPECT_EQ(Paths::GetConfig(), "/data/prof/phone.json");
    EXPECT_EQ(Paths::GetLogFile(), "/data/prof/phone.log");
    EXPECT_EQ(Paths::GetContactsFile(), "/data/prof/phone_contacts.json");
    EXPECT_EQ(Paths::GetHistoryFile(), "/data/prof/phone_history.json");
    EXPECT_EQ(Paths::GetButtonsFile(), "/data/prof/phone_buttons.json");

    // Renaming the executable renames every derived file.
    Paths::SetExecutablePath("/opt/x/vorn");
    EXPECT_EQ(Paths::GetConfig(), "/data/prof/vorn.json");
    EXPECT_EQ(Paths::GetContactsFile(), "/data/prof/vorn_contacts.json");
}

TEST_F(PathsTest, ExecutableBaseNameDropsTheLastExtensionOnly)
{
    struct Case
    {
        const char* path;
        const char* base;
        const char* dir;
    };
    // Just the part after the last dot of the file name goes, so vorn.x.y gives vorn.x. Dots in
    // folder names do not count, a leading dot starts no extension, and a file directly in the
    // root has an empty folder, not "/".
    const Case cases[] = {
        {"/usr/bin/vorn", "vorn", "/usr/bin"}, {"/usr/bin/vorn.bin", "vorn", "/usr/bin"},
        {"/a.b/vorn.x.y", "vorn.x", "/a.b"},   {"/a.b/vorn", "vorn", "/a.b"},
        {"/opt/.hidden", ".hidden", "/opt"},   {"/vorn", "vorn", ""},
    };
    for (const Case& c : cases) {
        Paths::SetExecutablePath(c.path);
        EXPECT_EQ(Paths::GetExecutableBaseName(), c.base) << c.path;
        EXPECT_EQ(Paths::GetExecutableDir(), c.dir) << c.path;
    }
}

TEST_F(PathsTest, RootProfileStillPointsIntoTheRoot)
{
    // The stored value is "/", and another slash is put before img. On Linux the doubled slash
    // still names the root.
    Paths::SetProfileDir("//");
    EXPECT_EQ(Paths::GetImgFile("a.png"), "//img/a.png");
}

TEST_F(PathsTest, RealExecutableFromProc)
{
    Paths::SetExecutablePath("");
    const std::string exe = Paths::GetExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    // The name is that of this test's own binary, so building the test under another name makes
    // this check fail.
    EXPECT_EQ(Paths::GetExecutableBaseName(), "test_config_paths");
}

// An installed program cannot write next to itself: its profile goes to the
// user's configuration folder, created on demand. (A missing executable
// folder is unwritable even for root.)
TEST_F(PathsTest, UnwritableExecutableDirUsesUserConfigFolder)
{
    Paths::SetExecutablePath(tmp.file("gone/vorn"));
    const char* oldXdg = getenv("XDG_CONFIG_HOME");
    // The text is copied because a later setenv may invalidate the pointer from getenv. The
    // pointer itself is later compared with null only, to tell an unset variable from an empty
    // one.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";

    // Neither cfg nor deeper exists yet, so missing parent folders have to be made as well. The
    // trailing slash must not be doubled in the result.
    setenv("XDG_CONFIG_HOME", tmp.file("cfg/deeper/").c_str(), 1);
    Paths::SetProfileDir("");
    EXPECT_EQ(Paths::GetProfileDir(), tmp.file("cfg/deeper/") + Branding::fileName);
    struct stat st;
    EXPECT_EQ(stat(Paths::GetProfileDir().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without XDG_CONFIG_HOME (or with a relative one): ~/.config
    setenv("HOME", tmp.file("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", "relative", 1);
    Paths::SetProfileDir(" ");
    EXPECT_EQ(Paths::GetProfileDir(), tmp.file("home/.config/") + Branding::fileName);
    EXPECT_EQ(stat(Paths::GetProfileDir().c_str(), &st), 0);

    // An explicit directory is taken as given.
    Paths::SetProfileDir("/somewhere/else");
    EXPECT_EQ(Paths::GetProfileDir(), "/somewhere/else");

    if (oldXdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// A program folder its user may not write to gives the user's config
// folder. Checked as an unprivileged user: root may write anywhere.
TEST_F(PathsTest, ReadOnlyExecutableDirUsesUserConfigFolder)
{
    ASSERT_TRUE(GiveToUnprivileged(tmp.path()));
    ASSERT_TRUE(GiveToUnprivileged(tmp.file("bin")));
    // Mode 0555 denies writing even to the folder's owner, so the profile has to move to the
    // folder below XDG_CONFIG_HOME.
    chmod(tmp.file("bin").c_str(), 0555);
    const char* oldXdg = getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_CONFIG_HOME", tmp.file("cfg").c_str(), 1);
    const std::string want = tmp.file("cfg/") + Branding::fileName;
    EXPECT_EQ(0, RunUnprivileged([&] {
                  // The outcome comes back as a number, 0 for the wanted folder, and is judged by
                  // the expectation outside.
                  Paths::SetProfileDir("");
                  return Paths::GetProfileDir() == want ? 0 : 1;
              }));
    // Without write permission on the folder, entries in it could not be deleted afterwards.
    chmod(tmp.file("bin").c_str(), 0755);
    if (oldXdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

class BrandingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Branding::appName = "Vorn";
        Branding::fileName = "vorn";
        Branding::recordingEnabled = false;
    }
    void TearDown() override
    {
        Branding::SetStringTable(nullptr);
        // SetUp doubles as the reset, so names changed by one test do not reach the next.
        SetUp();
    }
};

TEST_F(BrandingTest, BuiltInTableAsShipped)
{
    Branding::Init();
    EXPECT_EQ(Branding::appName, "Vorn");
    EXPECT_EQ(Branding::fileName, "vorn");
    EXPECT_TRUE(Branding::recordingEnabled);
}

TEST_F(BrandingTest, TableEntriesReplaceNamesAndSwitchRecording)
{
    struct Case
    {
        const char* recording;
        const char* app;
        const char* file;
        bool recordingOn;
        const char* appAfter;
        const char* fileAfter;
    };
    // An empty entry keeps the name set before. Recording is switched on by the exact text alone:
    // lower case or a trailing blank does not do it.
    const Case cases[] = {
        {"RECORDING_ENABLED", "Acme Phone", "acme", true, "Acme Phone", "acme"},
        {"recording_enabled", "", "", false, "Vorn", "vorn"},
        {"RECORDING_ENABLED ", "X", "", false, "X", "vorn"},
        {"", "", "y", false, "Vorn", "y"},
    };
    for (const Case& c : cases) {
        // Init leaves alone what the table does not name, so without this reset "Acme Phone" from
        // the first row would still stand in the second, which expects "Vorn".
        SetUp();
        Branding::SetStringTable([&c](unsigned int id) -> AnsiString {
            switch (id) {
            case Branding::kIdRecording:
                return c.recording;
            case Branding::kIdAppName:
                return c.app;
            case Branding::kIdFileName:
                return c.file;
            default:
                return "";
            }
        });
        Branding::Init();
        EXPECT_EQ(Branding::recordingEnabled, c.recordingOn) << c.recording;
        EXPECT_EQ(Branding::appName, c.appAfter);
        EXPECT_EQ(Branding::fileName, c.fileAfter);
    }
}

TEST_F(BrandingTest, EmptyTableChangesNothing)
{
    // These values differ from those of SetUp, so an Init that reset them instead of leaving them
    // would show.
    Branding::appName = "Custom";
    Branding::recordingEnabled = true;
    Branding::SetStringTable([](unsigned int) { return AnsiString(); });
    Branding::Init();
    EXPECT_EQ(Branding::appName, "Custom");
    EXPECT_EQ(Branding::fileName, "vorn");
    EXPECT_TRUE(Branding::recordingEnabled);
}

} // namespace
