/*
 * Checks the script function ShellExecute at two levels. The in-process tests run one-line scripts
 * through the fixture while a RecordingOpener takes the desktop's place, so the result code and
 * the recorded URL or program show which way a call was routed; one of them leaves the recorder
 * out and really starts a helper. The last fixture starts the built program on its own X server
 * with a start-up script, and reads the outcome from files that the script and the started
 * programs write. At both levels 42 stands for something opened or started and 2 for a target that
 * was not.
 */
#include "platform/ShellOpen.h"
#include "tests/scripting/ScriptRunFixture.h"
#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

// Records what ShellExecute would open or start.
class RecordingOpener : public ShellOpener
{
  public:
    // Install hands back the opener it replaces and the destructor reinstates that one, so
    // recorders must be destroyed in the reverse order of their creation.
    RecordingOpener() { previous_ = ShellOpener::Install(this); }
    ~RecordingOpener() override { ShellOpener::Install(previous_); }

    bool OpenUrl(const std::string& url) override
    {
        urls.push_back(url);
        return true;
    }
    bool StartDetached(const std::string& program, const std::vector<std::string>& a,
                       const std::string& d) override
    {
        // The list of programs grows with every start, while args and dir keep just the latest
        // one. Answering true without starting anything is what lets the script see 42.
        programs.push_back(program);
        args = a;
        dir = d;
        return true;
    }

    std::vector<std::string> urls;
    std::vector<std::string> programs;
    std::vector<std::string> args;
    std::string dir;

  private:
    ShellOpener* previous_ = nullptr;
};

class ShellExecuteTest : public ScriptRunFixture
{
  public:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        ASSERT_TRUE(WriteFileBytes(dir.file("notes.txt"), "n"));
        ASSERT_TRUE(WriteFileBytes(dir.file("tool"), "#!/bin/sh\n"));
        // The execute permission is what sets tool apart: opening it is expected as a program
        // start, opening notes.txt as a file URL.
        QFile::setPermissions(QString::fromStdString(dir.file("tool")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Pastes `args` into the script as Lua source, so the caller supplies the quotes. Gives -999
    // unless the script printed exactly once, as when it ended in an error. std::stoi stops at the
    // first character that is no digit, so 42 and 42.0 both count as 42.
    int Execute(const std::string& args)
    {
        output.clear();
        Run("print(ShellExecute(" + args + "))");
        return output.size() == 1 ? std::stoi(output[0]) : -999;
    }

    TempDir dir;
};

// Addresses of every scheme, files and folders go to the desktop's opener.
TEST_F(ShellExecuteTest, OpensAddressesFilesAndFolders)
{
    const std::string notes = dir.file("notes.txt");
    const struct
    {
        // In order: operation, target, parameters, folder. Trailing ones may be left out, and
        // 'open' alone has no target, which gives 2.
        std::string args;
        // The operation matters as well as the target: notes.txt gives 42 with 'open' but 2 with
        // 'explore', which accepts the folder.
        int result;
        std::string url; // empty: nothing opened
    } cases[] = {
        {"'open', 'https://example.org/a?b=1'", 42, "https://example.org/a?b=1"},
        {"nil, 'http://example.org/'", 42, "http://example.org/"},
        {"'open', 'javascript:alert(1)'", 42, "javascript:alert(1)"},
        {"'open', 'file:///etc/passwd'", 42, "file:///etc/passwd"},
        {"'open', 'smb://host/share'", 42, "smb://host/share"},
        {"'open', 'vorn-test:call?to=100'", 42, "vorn-test:call?to=100"},
        {"'open', '" + notes + "'", 42, "file://" + notes},
        {"'open', 'notes.txt', '', '" + dir.path() + "'", 42, "file://" + notes},
        {"'explore', '" + dir.path() + "'", 42, "file://" + dir.path()},
        {"'explore', '" + notes + "'", 2, ""},
        {"'open', '" + dir.file("missing") + "'", 2, ""},
        {"'open'", 2, ""},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so that urls holds what this one call opened and nothing
        // from the case before.
        RecordingOpener opener;
        EXPECT_EQ(Execute(c.args), c.result) << c.args;
        if (c.url.empty())
            EXPECT_TRUE(opener.urls.empty()) << c.args;
        else
            EXPECT_EQ(opener.urls, std::vector<std::string>{c.url}) << c.args;
        EXPECT_TRUE(opener.programs.empty()) << c.args;
    }
}

TEST_F(ShellExecuteTest, ProgramsGetTheirParametersAsArgumentsWithoutAShell)
{
    RecordingOpener opener;
    EXPECT_EQ(
        Execute("'open', '" + dir.file("tool") + "', 'a \"b c\" ;touch x', '" + dir.path() + "'"),
        42);
    EXPECT_EQ(opener.programs, std::vector<std::string>{dir.file("tool")});
    // Spaces separate and double quotes group, so the text a "b c" ;touch x becomes four
    // arguments; the semicolon is an ordinary character of the third.
    EXPECT_EQ(opener.args, (std::vector<std::string>{"a", "b c", ";touch", "x"}));
    EXPECT_EQ(opener.dir, dir.path());
}

// A bare name that is no file in the folder is a program looked up on
// PATH; it starts by the full path found there.
TEST_F(ShellExecuteTest, BareNameIsLookedUpOnPath)
{
    const char* old = getenv("PATH");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("PATH", (dir.path() + ":" + saved).c_str(), 1);
    RecordingOpener opener;
    EXPECT_EQ(Execute("'open', 'tool', 'a b'"), 42);
    EXPECT_EQ(Execute("'open', 'vorn-no-such-program'"), 2);
    // PATH belongs to the whole process and later tests need the old one. The checks above are
    // EXPECT, which does not return on failure, so this line is still reached.
    setenv("PATH", saved.c_str(), 1);
    // Two calls but one entry: the name that was not found must not reach the opener.
    EXPECT_EQ(opener.programs, std::vector<std::string>{dir.file("tool")});
    EXPECT_EQ(opener.args, (std::vector<std::string>{"a", "b"}));
}

// The real start: the helper writes its arguments one a line; the text
// ";touch x" reaches it as two plain arguments and no file x appears.
TEST_F(ShellExecuteTest, StartedHelperSeesPlainArguments)
{
    // No recorder is installed here. The helper writes to relative names, so finding argv.txt in
    // this folder also shows that the fourth argument became its working folder.
    const std::string out = dir.file("argv.txt");
    ASSERT_TRUE(WriteFileBytes(
        dir.file("tool"),
        "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > argv.tmp\nmv argv.tmp argv.txt\n"));
    EXPECT_EQ(
        Execute("'open', '" + dir.file("tool") + "', 'a \"b c\" ;touch x', '" + dir.path() + "'"),
        42);
    // Wait for the helper's file (it appears whole, by rename).
    PollUntil([&] { return QFileInfo::exists(QString::fromStdString(out)); }, 10000);
    // The result of the wait is not checked; a helper that never finished shows up here as
    // differing content.
    EXPECT_EQ(ReadFileBytes(out), "a\nb c\n;touch\nx\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("x"))));
}

// The real program on an X server of the test's own, with a PATH that
// puts the test's programs first: a fake xdg-open, which the desktop's
// opener hands addresses and files to, and a tool that notes its
// arguments.
class ShellExecuteProgram : public ::testing::Test
{
  public:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body but not TearDown, which is why TearDown
        // first asks whether the program is running.
        ASSERT_FALSE(server.Display().empty()) << server.Error();
        ASSERT_EQ(mkdir(profile.file("scripts").c_str(), 0700), 0);
        // Appends one line per call, since several opens in a run share opened.txt. The tool below
        // writes a temporary file and renames it, so a poll cannot catch it half written.
        Program("xdg-open", "printf '%s\\n' \"$*\" >> '" + files.file("opened.txt") + "'\n");
        Program("vorn-test-tool", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                      files.file("tool.tmp") + "'\nmv '" + files.file("tool.tmp") +
                                      "' '" + files.file("tool.txt") + "'\n");
        ASSERT_TRUE(WriteFileBytes(files.file("notes.txt"), "n"));
        // Names the script that the test itself puts into the profile's scripts folder; it has to
        // be there before Start.
        ASSERT_TRUE(WriteFileBytes(profile.file("vorn.json"),
                                   "{\"Scripts\":{\"OnStartup\":\"shell.lua\"}}"));
    }
    void TearDown() override
    {
        if (program.Running())
            program.Stop(15000);
    }

    // Writes an executable shell script into bin. An ASSERT leaves only this helper, but the
    // failure recorded during SetUp still keeps the test body from running.
    void Program(const std::string& name, const std::string& body)
    {
        ASSERT_TRUE(WriteFileBytes(bin.file(name), "#!/bin/sh\n" + body));
        ASSERT_EQ(chmod(bin.file(name).c_str(), 0700), 0);
    }

    void Start()
    {
        const char* path = getenv("PATH");
        ASSERT_TRUE(
            program.Start({VORN_TEST_BINARY_DIR "/../vorn", "/profiledir=" + profile.path()},
                          {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + server.Display(),
                           "XDG_RUNTIME_DIR=" + runtime.path(),
                           "PATH=" + bin.path() + ":" + (path ? path : "/usr/bin:/bin")}))
            << program.Error();
    }

    // The lines of a file, sorted.
    static std::vector<std::string> Lines(const std::string& file)
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFileBytes(file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Separate xdg-open processes may append in any order, so the lines are compared sorted,
        // as expectedOpened is too.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    Xvfb server;
    TempDir profile;
    TempDir runtime;
    TempDir files;
    TempDir bin;
    // Declared last and so destroyed first, ahead of the X server and the folders it uses.
    Process program;
};

// A start-up script opens what its user names: a program by its bare
// name, a file, an address of the program's own scheme; a name found
// nowhere gives the shell's "file not found".
TEST_F(ShellExecuteProgram, OpensProgramsFilesAndAddressesOfAnyScheme)
{
    const std::string notes = files.file("notes.txt");
    const struct
    {
        std::string args;
        int result;
        std::string opened; // what xdg-open is handed; empty: nothing
    } cases[] = {
        {"'open', 'vorn-test-tool', 'one \"two three\"'", 42, ""},
        {"'open', '" + notes + "'", 42, "file://" + notes},
        {"'open', 'vorn-test:call?to=100'", 42, "vorn-test:call?to=100"},
        {"nil, 'vorn-no-such-program'", 2, ""},
    };
    // All cases go into one script, because the program runs its start-up script once. The results
    // are gathered in a table and written together at the end.
    std::string script = "local results = {}\n";
    std::string expectedResults;
    std::vector<std::string> expectedOpened;
    for (const auto& c : cases) {
        script += "results[#results + 1] = ShellExecute(" + c.args + ")\n";
        // The file must read 42, 42, 42 and 2, one a line. This also requires integers from
        // ShellExecute, as Lua would write a float as 42.0.
        expectedResults += std::to_string(c.result) + "\n";
        if (!c.opened.empty())
            expectedOpened.push_back(c.opened);
    }
    std::sort(expectedOpened.begin(), expectedOpened.end());
    const std::string results = files.file("results.txt");
    // Long brackets keep the path free of Lua escapes. The rename makes results.txt appear
    // complete, so the poll for a file that is not empty is enough.
    script += "local f = assert(io.open([[" + results +
              ".tmp]], 'w'))\n"
              "f:write(table.concat(results, '\\n'), '\\n') f:close()\n"
              "os.rename([[" +
              results + ".tmp]], [[" + results + "]])\n";
    ASSERT_TRUE(WriteFileBytes(profile.file("scripts/shell.lua"), script));
    // An ASSERT inside Start returns from Start alone; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(Start());

    ASSERT_TRUE(PollUntil([&] { return !ReadFileBytes(results).empty(); })) << program.Output();
    EXPECT_EQ(ReadFileBytes(results), expectedResults);
    // The script can have written its results before the programs it started have written theirs,
    // so each of their files gets a wait of its own.
    EXPECT_TRUE(PollUntil([&] { return !ReadFileBytes(files.file("tool.txt")).empty(); }))
        << program.Output();
    EXPECT_EQ(ReadFileBytes(files.file("tool.txt")), "one\ntwo three\n");
    // Waits for enough lines only; the comparison after it catches a wrong or surplus one.
    EXPECT_TRUE(PollUntil([&] {
        return Lines(files.file("opened.txt")).size() >= expectedOpened.size();
    })) << program.Output();
    EXPECT_EQ(Lines(files.file("opened.txt")), expectedOpened);
}

} // namespace
