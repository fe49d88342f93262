// The real program ends on SIGTERM, as at the end of the session, also when
// its GUI thread is held: by a start-up script that loops without ever
// polling its break, or by a plugin that never returns. A FIFO in the
// plugin folder holds nothing: it is refused like any file that is not a
// regular one.
#include "tests/app/ProgramRunFixture.h"
#include "tests/support/TextCount.h"

#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/stat.h>

namespace {

class SignalEnd : public ProgramRun
{
  protected:
    bool xvfb() const override { return false; }

    // Logging to file; without Flush, what the file holds at the end was
    // flushed on the way out.
    void writeSettings(bool flush, const std::string& more) const
    {
        ASSERT_TRUE(WriteFileBytes(profile.file("vorn.json"),
                                   std::string("{\"Logging\":{\"LogToFile\":true,\"Flush\":") +
                                       (flush ? "true" : "false") + "}" + more + "}"));
    }
    std::string phoneDir() const { return profile.file("phone"); }
    void addPlugin(const std::string& variant, const std::string& as) const
    {
        std::filesystem::create_directories(phoneDir());
        const std::string to = phoneDir() + "/" + as;
        std::filesystem::copy_file(std::string(VORN_TEST_PLUGIN_DIR) + "/" + variant + ".so", to);
        std::filesystem::permissions(to, std::filesystem::perms(0755));
    }
    // SIGTERM once the program catches it; its exit code, -1 when it still
    // runs a minute later.
    int sigterm()
    {
        EXPECT_TRUE(program.WaitForSignalHandler(SIGTERM, 30000)) << program.Output();
        EXPECT_EQ(kill(program.Pid(), SIGTERM), 0);
        return program.Wait(60000);
    }
};

TEST_F(SignalEnd, StartupScriptThatNeverPollsIsStoppedAndTheProgramFinalises)
{
    writeSettings(false, ",\"Scripts\":{\"OnStartup\":\"spin.lua\"}");
    script("spin.lua", "note('spinning')\nwhile true do end\n");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(PollUntil([&] { return seen() == "spinning\n"; })) << program.Output();
    EXPECT_EQ(sigterm(), 0) << program.Output();
    const std::string text = log();
    EXPECT_EQ(countOf(text, "Lua script stopped: the program is ending\n"), 1u) << text;
    EXPECT_EQ(countOf(text, "Finalizing...\n"), 1u) << text;
    // The ordinary way out, not the last resort.
    EXPECT_EQ(countOf(text, "ending the process"), 0u) << text;
    const std::string stored = ReadFileBytes(profile.file("vorn.json"));
    EXPECT_NE(stored.find("\"OnStartup\" : \"spin.lua\""), std::string::npos) << stored;
}

TEST_F(SignalEnd, FifoInThePluginFolderIsRefusedAndTheScanGoesOn)
{
    addPlugin("sample", "y.so");
    ASSERT_EQ(mkfifo((phoneDir() + "/x.so").c_str(), 0600), 0);
    writeSettings(true, "");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(PollUntil([&] { return log().find("Adding y.so\n") != std::string::npos; }))
        << program.Output() << log();
    std::string text = log();
    EXPECT_NE(text.find("Failed to load x.so library (error 0)\nRefused: not a regular "
                        "file\nLibrary x.so not loaded\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(sigterm(), 0) << program.Output();
    text = log();
    EXPECT_EQ(countOf(text, "Finalizing...\n"), 1u) << text;
}

struct HeldCase
{
    const char* name;
    const char* variant;
    const char* reached; // logged before the plugin took the GUI thread
};

class SignalEndHeld : public SignalEnd, public ::testing::WithParamInterface<HeldCase>
{
};

// Nothing comes back to the event loop: a thread of the program's own ends
// it a few seconds after the signal, with the log written.
TEST_P(SignalEndHeld, PluginThatNeverReturnsDoesNotKeepTheProgram)
{
    addPlugin(GetParam().variant, "hang.so");
    writeSettings(false, ",\"phoneConf\":[{\"dllName\":\"hang.so\"}]");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(phoneDir() + "/hang.so.hanging"); }))
        << program.Output();
    EXPECT_EQ(sigterm(), 0) << program.Output();
    const std::string text = log();
    EXPECT_NE(text.find("Application started\n"), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().reached), std::string::npos) << text;
    EXPECT_EQ(
        countOf(text, "The program did not take up the end signal in time: ending the process\n"),
        1u)
        << text;
    EXPECT_EQ(countOf(text, "Finalizing...\n"), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, SignalEndHeld,
    ::testing::Values(HeldCase{"InTheScan", "hangscan", "Enumerating phone device dlls...\n"},
                      HeldCase{"InConnect", "hangconnect", "Creating object using hang.so\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
