// The audio to logging pages inside the real settings window: typed text
// reaches the global settings only through Apply, and only when the
// network checks pass; the window shows the global values again after a
// discarded edit.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <string>

#include "config/Paths.h"
#include "config/Settings.h"
#include "settings_ui/FormSettings.h"
#include "tests/settings_ui/PageTyping.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

namespace {

class SettingsWindowPages : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { AlsaTestConfig::Install(); }
    void SetUp() override
    {
        saved = appSettings;
        Paths::SetProfileDir(profile.path());
    }
    void TearDown() override
    {
        if (window.isVisible())
            window.reject();
        appSettings = saved;
    }

    void open()
    {
        window.open();
        ASSERT_TRUE(window.isVisible());
    }
    void select(const char* node)
    {
        const auto found = window.tvSelector->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(1, found.size()) << node;
        window.tvSelector->setCurrentItem(found.front());
    }
    QLineEdit* edit(const char* name)
    {
        if (auto* e = window.findChild<QLineEdit*>(name))
            return e;
        auto* combo = window.findChild<QComboBox*>(name);
        return combo ? combo->lineEdit() : nullptr;
    }

    TempDir profile;
    Settings saved;
    FakeDialogs dialogs;
    TfrmSettings window;
};

struct TypedCase
{
    const char* node;
    const char* control;
    const char* typed;
    std::function<bool(const Settings&)> stored;
};

TEST_F(SettingsWindowPages, TypedTextReachesTheSettingsWithApply)
{
    const TypedCase cases[] = {
        {"Opus", "edBitrate", "32000", [](const Settings& s) { return s.uaConf.opus.bitrate == 32000; }},
        {"Opus", "edPacketLoss", "", [](const Settings& s) { return s.uaConf.opus.packetLoss == 10; }},
        {"Logging", "cbLogMaxFileSize", "-1", [](const Settings& s) { return s.Logging.MaxFileSize == 10485760; }},
        {"Tray Notifier", "edTrayNotifierGuiScaling", "40",
         [](const Settings& s) { return s.frmTrayNotifier.ScalingPct == 100; }},
        {"Scripts", "edScriptTimer", "0", [](const Settings& s) { return s.Scripts.Timer == 1000; }},
        {"Scripts", "edScriptOnDialFile", "dial.lua", [](const Settings& s) { return s.Scripts.OnDial == "dial.lua"; }},
        {"Audio Processing", "edWebRtcAecMsInSndCardBuf", "-5",
         [](const Settings& s) { return s.uaConf.webrtcAec.msInSndCardBuf == 120; }},
        {"Audio I/O", "edPortaudioInSuggestedLatency", "0.5",
         [](const Settings& s) { return s.uaConf.audioPortaudio.inSuggestedLatency == 0.5; }},
        {"Contacts", "edContactsFile", " /data/book.json ",
         [](const Settings& s) { return s.Contacts.File == "/data/book.json"; }},
        {"Contacts", "edContactsCheckIfFileUpdated", "-1",
         [](const Settings& s) { return s.Contacts.CheckIfFileUpdatedPeriod == 4294967295u; }},
        {"Integration", "edProtocolName", " sip ", [](const Settings& s) { return s.Integration.Protocol == " sip "; }},
    };
    for (const TypedCase& c : cases) {
        appSettings = saved;
        appSettings.uaConf.webrtcAec.msInSndCardBuf = 60;
        appSettings.frmTrayNotifier.ScalingPct = 150;
        appSettings.Scripts.Timer = 300;
        appSettings.uaConf.opus.packetLoss = 10;
        open();
        select(c.node);
        QLineEdit* e = edit(c.control);
        ASSERT_NE(nullptr, e) << c.control;
        TypeInto(e, c.typed);
        QTest::mouseClick(window.btnApply, Qt::LeftButton);
        EXPECT_FALSE(window.isVisible()) << c.control;
        EXPECT_TRUE(c.stored(appSettings)) << c.control << " <- " << c.typed;
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A failed network check stops Apply: edits of these pages stay out of
// the settings until the check passes.
TEST_F(SettingsWindowPages, FailedNetworkCheckKeepsTheirEditsOut)
{
    open();
    select("Opus");
    TypeInto(edit("edBitrate"), "24000");
    select("Logging");
    TypeInto(edit("cbLogMaxFileSize"), "2097152");
    select("Network");
    QLineEdit* max = edit("edRtpPortMax");
    ASSERT_NE(nullptr, max);
    const QString good = max->text();
    TypeInto(max, "0");
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("Invalid RTP ports configuration!", dialogs.boxes[0].text);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(saved.uaConf.opus.bitrate, appSettings.uaConf.opus.bitrate);
    EXPECT_EQ(saved.Logging.MaxFileSize, appSettings.Logging.MaxFileSize);

    TypeInto(max, good);
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(24000u, appSettings.uaConf.opus.bitrate);
    EXPECT_EQ(2097152, appSettings.Logging.MaxFileSize);
}

// A discarded edit is gone at the next opening; the panels show the
// global values again.
TEST_F(SettingsWindowPages, ReopeningShowsTheGlobalValues)
{
    appSettings.uaConf.opus.bitrate = 48000;
    appSettings.Scripts.OnStartup = "boot.lua";
    open();
    TypeInto(edit("edBitrate"), "8000");
    TypeInto(edit("edScriptOnStartupFile"), "other.lua");
    window.reject();
    EXPECT_EQ(48000u, appSettings.uaConf.opus.bitrate);
    open();
    EXPECT_EQ("48000", edit("edBitrate")->text());
    EXPECT_EQ("boot.lua", edit("edScriptOnStartupFile")->text());
}

// The window opened before the engine's first start (forced open at
// start-up): the codec lists are empty and the account's codecs survive.
TEST_F(SettingsWindowPages, CodecsSurviveAnEngineWithoutList)
{
    appSettings.uaConf.accounts[0].audio_codecs = {"G722/16000/1", "PCMA/8000/1"};
    open();
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    EXPECT_EQ((std::vector<std::string>{"G722/16000/1", "PCMA/8000/1"}), appSettings.uaConf.accounts[0].audio_codecs);
}

}  // namespace
