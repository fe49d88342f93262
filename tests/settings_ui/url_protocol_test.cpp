// Registering the program as the user's handler of a URL scheme: a desktop
// entry of the user's own and the real xdg-mime, in folders of the test's
// own (XDG_DATA_HOME, XDG_CONFIG_HOME).

#include "config/Log.h"
#include "config/Paths.h"
#include "config/ScopedLock.h"
#include "platform/RunProgram.h"
#include "settings_ui/UrlProtocolRegistration.h"
#include "tests/support/DesktopEntryExec.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QWidget>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// lstat looks at the name itself and does not follow a symbolic link, so a dangling link counts as
// existing. An lstat that fails for another reason than absence gives false as well.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Gives a test its own data, config and program folders, fake dialogs that record the boxes shown,
// and a copy of the log. The helpers read back what Register() left behind: the desktop entry from
// disk, and the default from xdg-mime.
class UrlProtocolRegistrationTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The two folders are named here but not created. Tests of refused input rely on that:
        // they check that the folders still do not exist.
        dataHome = tmp.file("data");
        configHome = tmp.file("config");
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        // xdg-mime's own way for any desktop, whatever session runs the tests.
        for (const char* v :
             {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
              "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "DISPLAY", "WAYLAND_DISPLAY"})
            unsetenv(v);
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        const char* path = getenv("PATH");
        savedPath = path ? path : "";
        owner.setWindowTitle("Settings");
        ASSERT_EQ(0, mkdir(tmp.file("bin").c_str(), 0700));
        // Executable and profile share one folder, the case in which the entry carries no profile
        // switch. Tests that want the switch set another profile folder.
        Paths::SetExecutablePath(tmp.file("bin") + "/vorn");
        Paths::SetProfileDir(tmp.file("bin"));
        // The log callback is swapped under the log's own mutex. The collected text has a second
        // one, logMutex, which logText() takes too.
        ScopedLock<Mutex> lock(CLog::LogMutex());
        CLog::Instance()->callbackLog = [this](const char* text) {
            std::lock_guard<std::mutex> l(logMutex);
            log += text;
        };
    }
    void TearDown() override
    {
        // One test points PATH at folders of its own. The XDG variables need no restoring for the
        // next test here, as SetUp() sets them again.
        setenv("PATH", savedPath.c_str(), 1);
        Paths::SetExecutablePath("");
        ScopedLock<Mutex> lock(CLog::LogMutex());
        // The callback holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        CLog::Instance()->callbackLog = nullptr;
    }

    std::string applications() const { return dataHome + "/applications"; }
    // Takes the scheme in lower case, as the file is named after the MIME type and not after the
    // typed name. The path is built from dataHome at the time of the call, so it follows a test
    // that changes dataHome.
    std::string entryFile(const std::string& scheme) const
    {
        return applications() + "/vorn-" + scheme + ".desktop";
    }

    // The real xdg-mime's answer for the scheme.
    std::string queryDefault(const std::string& scheme)
    {
        std::string output;
        std::string error;
        EXPECT_EQ(0, RunProgram({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme},
                                30000, output, error))
            << error;
        // The answer ends with a line break, which would spoil an exact comparison. With no
        // default the output may be empty, and back() must not be called on an empty string.
        while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
            output.pop_back();
        return output;
    }

    // Takes the Exec value out of the entry and splits it for the URL as a launcher does, so tests
    // compare arguments and not the quoting. It uses EXPECT because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    std::vector<std::string> argumentsFor(const std::string& scheme, const std::string& url)
    {
        std::string exec;
        EXPECT_TRUE(DesktopEntryExec::Value(ReadFileBytes(entryFile(scheme)), "Exec", exec));
        std::vector<std::string> argv;
        std::string error;
        EXPECT_TRUE(DesktopEntryExec::Arguments(exec, url, argv, error)) << error << ": " << exec;
        return argv;
    }

    // With no box shown this gives an empty text, so a comparison fails cleanly instead of reading
    // past an empty vector.
    std::string lastBox() const { return dialogs.boxes.empty() ? "" : dialogs.boxes.back().text; }
    std::string logText()
    {
        // Returns a copy made under the lock, so the caller can search it while logging goes on.
        std::lock_guard<std::mutex> l(logMutex);
        return log;
    }

    TempDir tmp;
    std::string dataHome;
    std::string configHome;
    std::string savedPath;
    QWidget owner;
    FakeDialogs dialogs;
    std::mutex logMutex;
    std::string log;
};

TEST_F(UrlProtocolRegistrationTest, RegistersTheSchemeForTheUser)
{
    ASSERT_TRUE(UrlProtocolRegistration::Register(&owner, "tel"));
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("Registry updated", dialogs.boxes[0].text);
    EXPECT_EQ("Settings", dialogs.boxes[0].caption);
    EXPECT_EQ(Dialogs::Icon::Information, dialogs.boxes[0].icon);
    EXPECT_EQ(Dialogs::Buttons::Ok, dialogs.boxes[0].buttons);

    EXPECT_EQ("vorn-tel.desktop", queryDefault("tel"));
    const std::string text = ReadFileBytes(entryFile("tel"));
    for (const char* key : {"Type=Application\n", "Name=URL:tel Protocol\n", "NoDisplay=true\n",
                            "MimeType=x-scheme-handler/tel;\n"})
        EXPECT_NE(std::string::npos, text.find(key)) << key << " in\n" << text;
    // Position 0, not just found: the group header has to be the first line of the entry.
    EXPECT_EQ(0, text.find("[Desktop Entry]\n"));
    // The profile is the executable's folder: no profile switch.
    EXPECT_EQ((std::vector<std::string>{tmp.file("bin") + "/vorn", "/vorn=tel:5551234"}),
              argumentsFor("tel", "tel:5551234"));
    struct stat st;
    ASSERT_EQ(0, stat(entryFile("tel").c_str(), &st));
    // The mask drops the file type bits from st_mode. What remains must be read and write for the
    // owner and read for the others, independent of the stricter modes used for the test folders.
    EXPECT_EQ(0644u, st.st_mode & 0777);

    // Again, and a second scheme: one default line each.
    ASSERT_TRUE(UrlProtocolRegistration::Register(&owner, "tel"));
    ASSERT_TRUE(UrlProtocolRegistration::Register(&owner, "sip"));
    EXPECT_EQ("vorn-tel.desktop", queryDefault("tel"));
    EXPECT_EQ("vorn-sip.desktop", queryDefault("sip"));
    // Equal first and last positions mean that the key does not occur twice, so the second
    // registration of "tel" replaced its line instead of adding one. Two npos would be equal too;
    // the queries above show that the default is there.
    const std::string list = ReadFileBytes(configHome + "/mimeapps.list");
    EXPECT_EQ(list.find("x-scheme-handler/tel="), list.rfind("x-scheme-handler/tel=")) << list;
}

// The typed " \tCallTo \r\n" loses its outer white space. The visible name keeps the capitals as
// "CallTo", while the file name and the MIME type use "callto".
TEST_F(UrlProtocolRegistrationTest, NameIsTrimmedAndLowerCasedForTheType)
{
    ASSERT_TRUE(UrlProtocolRegistration::Register(&owner, " \tCallTo \r\n"));
    EXPECT_EQ("vorn-callto.desktop", queryDefault("callto"));
    const std::string text = ReadFileBytes(entryFile("callto"));
    EXPECT_NE(std::string::npos, text.find("Name=URL:CallTo Protocol\n")) << text;
    EXPECT_NE(std::string::npos, text.find("MimeType=x-scheme-handler/callto;\n")) << text;

    // Digits, plus, dot and hyphen are legal after the first letter of a scheme, and they reach
    // the file name and the type unchanged.
    ASSERT_TRUE(UrlProtocolRegistration::Register(&owner, "web+vorn.x-1"));
    EXPECT_EQ("vorn-web+vorn.x-1.desktop", queryDefault("web+vorn.x-1"));
}

struct PathCase
{
    // Label for the failure trace. The text "backslash" also selects the extra check of the file's
    // bytes, so the two must stay the same.
    const char* what;
    std::string folder;  // of the executable, under the temporary folder
    std::string profile; // under the temporary folder
};

// The argument vector a launcher builds from the entry is exactly the
// program's path, the URL's switch and the profile's, whatever the paths
// hold.
TEST_F(UrlProtocolRegistrationTest, ExecGivesTheExactArgumentVector)
{
    // The cases hold characters with a meaning in some layer between path and argument: quotes,
    // dollar, backtick and backslash in a quoted Exec argument, percent as the start of a field
    // code, and backslash again in the escaping of key values.
    const PathCase cases[] = {
        {"spaces", "/My Phone", "/my profile"},
        {"quotes", "/it's \"quoted\"", "/\"p\""},
        {"dollar and backtick", "/$HOME`id`", "/$(id)"},
        {"percent", "/100%u", "/%f %%"},
        {"backslash", "/back\\slash\\", "/\\\\pro"},
        {"shell characters", "/a;b&c|d<e>f*g?h#i~j(k)", "/x y"},
        {"not ASCII", "/Telefon \xc3\xa4", "/\xe2\x82\xac"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = tmp.path() + c.folder;
        const std::string profile = tmp.path() + c.profile;
        // mkdir fails on a folder that exists, so the names in the table have to differ from one
        // another.
        ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
        ASSERT_EQ(0, mkdir(profile.c_str(), 0700));
        Paths::SetExecutablePath(folder + "/vorn");
        Paths::SetProfileDir(profile);
        // The scheme is the same in each round, so the entry is rewritten and argumentsFor() reads
        // the one for this round's paths.
        ASSERT_TRUE(UrlProtocolRegistration::Register(&owner, "tel")) << logText();
        // The URL holds a space and a percent escape. It has to stay one argument, with %2F
        // neither decoded nor taken for a field code.
        EXPECT_EQ((std::vector<std::string>{folder + "/vorn", "/vorn=tel:+49 30%2F1",
                                            "/profiledir=" + profile}),
                  argumentsFor("tel", "tel:+49 30%2F1"));
        // A backslash is doubled for the quoting, then again for the key:
        // the profile's two become eight in the file.
        if (std::string(c.what) == "backslash") {
            // The C++ literal doubles the backslashes once more, so sixteen are written here for
            // eight in the file: two in the path, four after quoting, eight after the key's
            // escaping.
            EXPECT_NE(std::string::npos,
                      ReadFileBytes(entryFile("tel")).find("/\\\\\\\\\\\\\\\\pro\""));
        }
    }
}

TEST_F(UrlProtocolRegistrationTest, ProfileFolderComparedByCanonicalPath)
{
    const std::string bin = tmp.file("bin");
    ASSERT_EQ(0, symlink(bin.c_str(), tmp.file("link").c_str()));
    // Differs from "bin" by case alone and must count as another folder. The mkdir succeeds just
    // where the file system tells the two names apart.
    ASSERT_EQ(0, mkdir(tmp.file("BIN").c_str(), 0700));
    struct
    {
        std::string profile;
        // False for spellings that resolve to the executable's folder: the folder itself, a link
        // to it and a path through "..". A folder that does not exist cannot resolve to it, so
        // "missing" expects the switch.
        bool switchExpected;
    } cases[] = {
        {bin, false},
        {tmp.file("link"), false},
        {tmp.file("bin/../bin"), false},
        {tmp.file("BIN"), true},
        {tmp.file("missing"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        Paths::SetProfileDir(c.profile);
        ASSERT_TRUE(UrlProtocolRegistration::Register(&owner, "tel"));
        std::vector<std::string> expected = {bin + "/vorn", "/vorn=tel:1"};
        // The expected switch uses the folder as Paths returns it, which need not be spelled like
        // the one that was set.
        if (c.switchExpected)
            expected.push_back("/profiledir=" + Paths::GetProfileDir());
        EXPECT_EQ(expected, argumentsFor("tel", "tel:1"));
    }
}

TEST_F(UrlProtocolRegistrationTest, RefusedNamesWriteNothing)
{
    // The first two are empty after trimming and have a message of their own. The names from
    // "http" to "JavaScript" are well formed but reserved, whatever their case. The others break
    // the syntax: "../../x" would lead out of the applications folder, a line break would add an
    // Exec line to the entry, and 65 letters are too long.
    struct
    {
        std::string typed;
        std::string box;
    } cases[] = {
        {"", "Protocol name can not be empty"},
        {" \t\r\n", "Protocol name can not be empty"},
        {"http", "Invalid protocol name"},
        {"HTTPS", "Invalid protocol name"},
        {"file", "Invalid protocol name"},
        {"mailto", "Invalid protocol name"},
        {"JavaScript", "Invalid protocol name"},
        {"a/b", "Invalid protocol name"},
        {"..", "Invalid protocol name"},
        {"../../x", "Invalid protocol name"},
        {"1tel", "Invalid protocol name"},
        {"te l", "Invalid protocol name"},
        {"tel\nExec=/bin/sh", "Invalid protocol name"},
        {"tel\\shell", "Invalid protocol name"},
        {"t\xc3\xa9l", "Invalid protocol name"},
        {std::string(65, 'a'), "Invalid protocol name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_FALSE(UrlProtocolRegistration::Register(&owner, c.typed));
        EXPECT_EQ(c.box, lastBox());
        EXPECT_EQ(Dialogs::Icon::Information, dialogs.boxes.back().icon);
        EXPECT_EQ("Settings", dialogs.boxes.back().caption);
    }
    // Neighbouring cases expect the same text, so lastBox() alone could be satisfied by the box of
    // the case before. The count shows that each call brought up exactly one.
    EXPECT_EQ(std::size(cases), dialogs.boxes.size());
    // Refusal has to come before the first write, so not even the folders may have appeared.
    EXPECT_FALSE(exists(dataHome));
    EXPECT_FALSE(exists(configHome));
}

TEST_F(UrlProtocolRegistrationTest, ProgramPathWithAControlCharacterIsRefused)
{
    // These folders are not made on disk; the path is refused for its text. The third one is
    // invalid UTF-8 and not a control character, but the same log message is expected.
    for (const std::string folder : {"/line\nbreak", "/tab\tx", "/bad \xff utf8"}) {
        SCOPED_TRACE(folder);
        Paths::SetExecutablePath(tmp.path() + folder + "/vorn");
        EXPECT_FALSE(UrlProtocolRegistration::Register(&owner, "tel"));
        EXPECT_EQ("Failed to create registry entries", lastBox());
        EXPECT_NE(std::string::npos, logText().find("control character")) << logText();
    }
    EXPECT_FALSE(exists(dataHome));
}

// Nothing that went wrong is reported as success: the box says so and the
// log says why.
TEST_F(UrlProtocolRegistrationTest, FailuresShowTheFailureBox)
{
    const std::string fakeBin = tmp.file("fakebin");
    ASSERT_EQ(0, mkdir(fakeBin.c_str(), 0700));
    ASSERT_TRUE(
        WriteFileBytes(fakeBin + "/xdg-mime", "#!/bin/sh\necho broken database >&2\nexit 4\n"));
    // The search through PATH needs a file with execute permission.
    ASSERT_EQ(0, chmod((fakeBin + "/xdg-mime").c_str(), 0700));
    const std::string emptyBin = tmp.file("emptybin");
    ASSERT_EQ(0, mkdir(emptyBin.c_str(), 0700));

    struct
    {
        const char* what;
        // Prepares the fault. It runs after the folders are renewed, and since the lambdas capture
        // by reference they see the new dataHome and configHome.
        std::function<void()> arrange;
        const char* logged;
    } cases[] = {
        {"applications is a regular file",
         [&] {
             ASSERT_EQ(0, mkdir(dataHome.c_str(), 0700));
             ASSERT_TRUE(WriteFileBytes(applications(), "x"));
         },
         "cannot make the folder"},
        {"no xdg-mime in PATH", [&] { setenv("PATH", emptyBin.c_str(), 1); },
         "cannot start xdg-mime"},
        {"xdg-mime fails", [&] { setenv("PATH", (fakeBin + ":" + savedPath).c_str(), 1); },
         "xdg-mime ended with code 4: broken database"},
        // xdg-mime itself ends with success when it cannot write the defaults.
        {"the config folder is a regular file",
         [&] { ASSERT_TRUE(WriteFileBytes(configHome, "x")); },
         "did not make vorn-tel.desktop the default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New folders for each case, so that a regular file put in place of a folder does not
        // cause the failure of the next case.
        TempDir fresh;
        dataHome = fresh.file("data");
        configHome = fresh.file("config");
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        // Undoes the PATH of the case before; arrange() may then change it again.
        setenv("PATH", savedPath.c_str(), 1);
        // An ASSERT inside the lambda leaves just the lambda. This wrapper makes a failed
        // preparation end the test.
        ASSERT_NO_FATAL_FAILURE(c.arrange());
        {
            std::lock_guard<std::mutex> l(logMutex);
            // The reason looked for below must come from this case and not from an earlier one.
            log.clear();
        }
        EXPECT_FALSE(UrlProtocolRegistration::Register(&owner, "tel"));
        EXPECT_EQ("Failed to create registry entries", lastBox());
        EXPECT_EQ(Dialogs::Icon::Information, dialogs.boxes.back().icon);
        EXPECT_NE(std::string::npos, logText().find("URL protocol \"tel\" not registered: "))
            << logText();
        EXPECT_NE(std::string::npos, logText().find(c.logged)) << logText();
    }
}

} // namespace
