// The engine with the sound modules a user has by default (PortAudio):
// SIP is up before any sound library walks its devices, the walk waits for
// the first call, and what the sound libraries print goes to the log, not
// to standard error.

#include "tests/support/EngineHost.h"
#include "tests/support/Sipp.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWait = 15000;

// Standard error goes to a file while this lives.
class StderrToFile
{
  public:
    explicit StderrToFile(const std::string& path) : path_(path)
    {
        fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrToFile() { Restore(); }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

    // Puts standard error back and returns what was written meanwhile.
    std::string Restore()
    {
        if (saved_ >= 0) {
            fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string path_;
    int saved_ = -1;
};

void setMod(UaConf::AudioCfg& cfg, const char* mod)
{
    strncpy(cfg.mod, mod, sizeof(cfg.mod) - 1);
    cfg.mod[sizeof(cfg.mod) - 1] = '\0';
}

TEST(SoundStartup, DevicesAreWalkedAtTheFirstCallAndTheLibrariesPrintToTheLog)
{
    TempDir dir;
    StderrToFile err(dir.file("stderr.txt"));
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    {
        EngineHost host;
        UaConf uc = EngineHost::LoopbackConf("alice", "", "pw", 0);
        for (UaConf::AudioCfg* a :
             {&uc.audioCfgSrc, &uc.audioCfgPlay, &uc.audioCfgAlert, &uc.audioCfgRing})
            setMod(*a, "portaudio");
        host.Start(uc);
        ASSERT_GE(host.WaitForLine("APP_STATE", {"appState=0"}, kWait), 0)
            << host.Lines() << host.Log();
        // Started and listening: no sound library has been asked yet.
        EXPECT_EQ(std::string::npos, host.Log().find("Portaudio driver:")) << host.Log();
        EXPECT_EQ(std::string::npos, host.Log().find("output devices:")) << host.Log();

        ASSERT_TRUE(host.Send("CALL 0 sip:bob@" + uas.HostPort() + " -"));
        ASSERT_GE(host.WaitForLine("CALL_STATE", {"state=6"}, kWait), 0)
            << host.Lines() << host.Log();
        EXPECT_TRUE(host.WaitForLog("Portaudio driver: Device count ", kWait)) << host.Log();
        ASSERT_TRUE(host.Send("HANGUP 0 0"));
        host.Stop();
    }
    EXPECT_EQ(0, uas.Wait(kWait)) << uas.Report();
    const std::string printed = err.Restore();
    EXPECT_EQ("", printed);
}

} // namespace
