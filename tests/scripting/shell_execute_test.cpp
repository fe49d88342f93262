#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ShellOpen.h"
#include "tests/scripting/ScriptRunFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Records what ShellExecute would open or start.
class RecordingOpener : public ShellOpener
{
public:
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
        QFile::setPermissions(QString::fromStdString(dir.file("tool")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    int Execute(const std::string& args)
    {
        output.clear();
        Run("print(ShellExecute(" + args + "))");
        return output.size() == 1 ? std::stoi(output[0]) : -999;
    }

    TempDir dir;
};

TEST_F(ShellExecuteTest, OpensWebPagesFilesAndFoldersOnly)
{
    const std::string notes = dir.file("notes.txt");
    const struct
    {
        std::string args;
        int result;
        std::string url;  // empty: nothing opened
    } cases[] = {
        {"'open', 'https://example.org/a?b=1'", 42, "https://example.org/a?b=1"},
        {"nil, 'http://example.org/'", 42, "http://example.org/"},
        {"'open', 'javascript:alert(1)'", 5, ""},
        {"'open', 'file:///etc/passwd'", 5, ""},
        {"'open', 'smb://host/share'", 5, ""},
        {"'open', '" + notes + "'", 42, "file://" + notes},
        {"'open', 'notes.txt', '', '" + dir.path() + "'", 42, "file://" + notes},
        {"'explore', '" + dir.path() + "'", 42, "file://" + dir.path()},
        {"'explore', '" + notes + "'", 2, ""},
        {"'open', '" + dir.file("missing") + "'", 2, ""},
        {"'open'", 2, ""},
    };
    for (const auto& c : cases) {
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
    EXPECT_EQ(Execute("'open', '" + dir.file("tool") + "', 'a \"b c\" ;touch x', '" + dir.path() + "'"), 42);
    EXPECT_EQ(opener.programs, std::vector<std::string>{dir.file("tool")});
    EXPECT_EQ(opener.args, (std::vector<std::string>{"a", "b c", ";touch", "x"}));
    EXPECT_EQ(opener.dir, dir.path());
}

// The real start: the helper writes its arguments one a line; the text
// ";touch x" reaches it as two plain arguments and no file x appears.
TEST_F(ShellExecuteTest, StartedHelperSeesPlainArguments)
{
    const std::string out = dir.file("argv.txt");
    ASSERT_TRUE(WriteFileBytes(dir.file("tool"),
                               "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > argv.tmp\nmv argv.tmp argv.txt\n"));
    EXPECT_EQ(Execute("'open', '" + dir.file("tool") + "', 'a \"b c\" ;touch x', '" + dir.path() + "'"), 42);
    // Wait for the helper's file (it appears whole, by rename).
    for (int i = 0; i < 10000 && !QFileInfo::exists(QString::fromStdString(out)); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ReadFileBytes(out), "a\nb c\n;touch\nx\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("x"))));
}

}  // namespace
