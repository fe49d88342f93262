// Calls driven by a phone plugin: the test plugin (built in C against the
// public header) is loaded by the main window's own start-up run, the
// engine runs on loopback and SIPp or a plain UDP socket is the far end.
// The keys go out from the GUI thread and from the plugin's own thread.
#include "plugins/PhoneInterface.h"
#include "tests/app/SipWindowFixture.h"
#include "tests/support/NamedChild.h"
#include "tests/support/Sipp.h"
#include "tests/support/UdpPeer.h"
#include "tests/support/WavFile.h"

#include <QComboBox>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class PhonePluginWindow : public SipWindowTest
{
  protected:
    void SetUp() override
    {
        SipWindowTest::SetUp();
        const std::string dir = profile.file("phone");
        std::filesystem::create_directory(dir);
        std::filesystem::copy_file(std::string(VORN_TEST_PLUGIN_DIR) + "/sample.so",
                                   dir + "/sample.so");
        std::filesystem::permissions(dir + "/sample.so", std::filesystem::perms(0755));
        appSettings.phoneConf = {PhoneConf{"sample.so"}};
    }
    void TearDown() override
    {
        PhoneInterface::CloseAll();
        SipWindowTest::TearDown();
    }
    void startWithPlugin()
    {
        start();
        ASSERT_EQ(PhoneInterface::LoadedNames().size(), 1u) << log();
    }

    // A command for the plugin (see tests/plugins/sample).
    int Send(const std::string& text)
    {
        return PhoneInterface::SendMessageBuffer("sample.so", text);
    }
    bool TraceHas(const std::string& line) const
    {
        std::ifstream in(profile.file("trace_sample.so.txt"));
        for (std::string l; std::getline(in, l);)
            if (l == line)
                return true;
        return false;
    }
    bool waitTrace(const std::string& line) const
    {
        return QTest::qWaitFor([&] { return TraceHas(line); }, kWait);
    }
};

// Keys carry the parameter's prefix: "" sends them from the GUI thread,
// "t:" from a thread of the plugin's own.
class PhonePluginCall : public PhonePluginWindow, public ::testing::WithParamInterface<const char*>
{
  protected:
    void Key(int key, int state)
    {
        Send(std::string(GetParam()) + "key " + std::to_string(key) + " " + std::to_string(state));
    }
};

TEST_P(PhonePluginCall, DigitsAndTheCallKeyCallTheNumberAndOnHookEndsTheCall)
{
    Sipp uas(scenario("uas_answer_123.xml"));
    ASSERT_TRUE(uas.Start()) << uas.Report();
    // The account's server is SIPp: a bare number goes there.
    appSettings.uaConf.accounts[0].reg_server = uas.HostPort();
    startWithPlugin();
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("");
    for (int key : {1, 2, 3, int(PHONE_KEY_CALL)})
        Key(key, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frmMain->Session()->CurrentCall().connected; }, kWait))
        << log() << uas.Report();
    EXPECT_EQ(child<QComboBox>(frmMain, "cbCallURI")->currentText().toStdString(), "123");
    EXPECT_EQ(frmMain->Session()->CurrentCall().initialTarget, "123");

    // No paging while the call runs.
    EXPECT_EQ(Send("paging 127.0.0.1:4000 tone.wav PCMU"), -1);
    EXPECT_EQ(count("Could not start streaming - call or streaming already running\n"), 1);

    Key(PHONE_KEY_HOOK, 1);
    // A key from the plugin's thread reaches the window through its event
    // loop: wait here, not in SIPp's end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == 1; }, kWait)) << log();
    EXPECT_FALSE(history.entries[0].incoming);
    // SIPp fails unless the INVITE was for 123 and a BYE came.
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
}

TEST_P(PhonePluginCall, IncomingCallIsToldToThePluginAndOffHookAnswersIt)
{
    startWithPlugin();
    Sipp uac("uac_call.xml", target(), {"-s", "alice"});
    ASSERT_TRUE(uac.Start()) << uac.Report();
    ASSERT_TRUE(waitTrace("Ring 1")) << log();
    EXPECT_TRUE(TraceHas("SetCallState 1 sipp"));
    Key(PHONE_KEY_HOOK, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frmMain->Session()->CurrentCall().connected; }, kWait))
        << log();
    EXPECT_TRUE(waitTrace("Ring 0"));
    // The caller hangs up after a second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == 1; }, kWait)) << log();
    EXPECT_TRUE(history.entries[0].incoming);
    EXPECT_GE(history.entries[0].time, 1);
    // SIPp fails unless the call was answered with 200.
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
}

TEST_P(PhonePluginCall, ClearKeyRejectsARingingCall)
{
    startWithPlugin();
    Sipp uac("uac_call_busy.xml", target(), {"-s", "alice"});
    ASSERT_TRUE(uac.Start()) << uac.Report();
    ASSERT_TRUE(waitTrace("Ring 1")) << log();
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("45");
    Key(PHONE_KEY_CLEAR, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.entries.size() == 1; }, kWait)) << log();
    EXPECT_EQ(history.entries[0].time, 0);
    // The key rejected; it did not also delete a character (which the
    // plugin would have been told).
    EXPECT_FALSE(TraceHas("SetCallState 1 4"));
    // SIPp fails unless the call was refused with 486.
    EXPECT_EQ(0, uac.Wait()) << uac.Report();
}

INSTANTIATE_TEST_SUITE_P(Threads, PhonePluginCall, ::testing::Values("", "t:"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).empty() ? "FromTheGuiThread"
                                                                    : "FromThePluginsThread";
                         });

struct Rtp
{
    int pt;
    uint16_t seq;
    uint32_t ts;
    size_t payload;
};

Rtp parseRtp(const std::vector<uint8_t>& p)
{
    return Rtp{p[1] & 0x7f, static_cast<uint16_t>(p[2] << 8 | p[3]),
               static_cast<uint32_t>(p[4]) << 24 | static_cast<uint32_t>(p[5]) << 16 |
                   static_cast<uint32_t>(p[6]) << 8 | p[7],
               p.size() - 12};
}

TEST_F(PhonePluginWindow, PagingSendsTwentyMillisecondPacketsAndASecondIsRefused)
{
    startWithPlugin();
    UdpPeer peer;
    ASSERT_TRUE(peer.Ok());
    const std::string wav = profile.file("page.wav");
    std::ofstream(wav, std::ios::binary)
        << WavImageS16(1, 8000, std::vector<int16_t>(8000 * 2, 1000));
    const std::string page =
        "paging 127.0.0.1:" + std::to_string(peer.Port()) + " " + wav + " PCMU";
    EXPECT_EQ(Send(page), 0);

    std::vector<Rtp> packets;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (auto p = peer.Receive())
                if (p->size() >= 12)
                    packets.push_back(parseRtp(*p));
            return packets.size() >= 4;
        },
        kWait))
        << log();
    for (size_t i = 1; i < packets.size(); i++) {
        EXPECT_EQ(packets[i].pt, 0);
        // 20 ms of 8 kHz PCMU: 160 samples of one byte each.
        EXPECT_EQ(packets[i].payload, 160u);
        EXPECT_EQ(static_cast<uint16_t>(packets[i].seq - packets[i - 1].seq), 1);
        EXPECT_EQ(packets[i].ts - packets[i - 1].ts, 160u);
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return frmMain->Session()->PagingTx().active; }, kWait))
        << log();
    EXPECT_EQ(Send(page), -1);
    EXPECT_EQ(count("Could not start streaming - call or streaming already running\n"), 1);
    // On hook ends the transmission.
    Send("key 12 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frmMain->Session()->PagingTx().active; }, kWait))
        << log();
}

} // namespace
