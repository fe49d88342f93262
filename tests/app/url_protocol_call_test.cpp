// The URL handler registered for "tel", end to end: the desktop entry that
// the registration writes, launched as a desktop launcher would with a
// "tel:" link while the program runs, makes the running program call the
// number at its registrar (a SIPp answering machine here).

#include "config/Paths.h"
#include "config/Settings.h"
#include "platform/RunProgram.h"
#include "settings_ui/UrlProtocolRegistration.h"
#include "tests/support/DesktopEntryExec.h"
#include "tests/support/EngineHost.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/FreePort.h"
#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"
#include "tests/support/Sipp.h"
#include "tests/support/TempDir.h"

#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kProgram = VORN_TEST_BINARY_DIR "/../vorn";

TEST(UrlProtocolCall, TelLinkThroughTheEntryCallsTheNumber)
{
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();

    TempDir profile;
    TempDir runtime;
    TempDir xdg;
    Settings s;
    s.uaConf = EngineHost::LoopbackConf("alice", "", "", FreeSipPort());
    s.uaConf.accounts.front().reg_server = uas.HostPort();
    s.Logging.LogToFile = true;
    s.Logging.Flush = true;
    ASSERT_EQ(0, s.Write(profile.file("vorn.json")));
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path()};

    Process first;
    ASSERT_TRUE(first.Start({kProgram, "/profiledir=" + profile.path()}, env)) << first.Error();
    ASSERT_TRUE(PollUntil([&] {
        return ReadFileBytes(profile.file("vorn.log")).find("Application started") !=
               std::string::npos;
    })) << first.Output();

    // The registration as the settings window runs it, for this program.
    setenv("XDG_DATA_HOME", xdg.file("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", xdg.file("config").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    Paths::SetExecutablePath(kProgram);
    Paths::SetProfileDir(profile.path());
    FakeDialogs dialogs;
    QWidget owner;
    ASSERT_TRUE(UrlProtocolRegistration::Register(&owner, "tel"));
    ASSERT_EQ("Registry updated", dialogs.boxes.at(0).text);

    std::string output;
    std::string error;
    ASSERT_EQ(0, RunProgram({"xdg-mime", "query", "default", "x-scheme-handler/tel"}, 30000, output,
                            error));
    ASSERT_EQ("vorn-tel.desktop\n", output);
    std::string exec;
    const std::string entry = ReadFileBytes(xdg.file("data/applications/vorn-tel.desktop"));
    ASSERT_TRUE(DesktopEntryExec::Value(entry, "Exec", exec)) << entry;
    std::vector<std::string> argv;
    ASSERT_TRUE(DesktopEntryExec::Arguments(exec, "tel:5551234", argv, error)) << error;

    Process second;
    ASSERT_TRUE(second.Start(argv, env)) << second.Error();
    EXPECT_EQ(0, second.Wait(30000)) << second.Output();
    EXPECT_TRUE(PollUntil([&] {
        return uas.Messages().find("INVITE sip:5551234@") != std::string::npos;
    })) << uas.Report()
        << ReadFileBytes(profile.file("vorn.log"));
    EXPECT_EQ(0, first.Stop(15000)) << first.Output();
    Paths::SetExecutablePath("");
}

} // namespace
