// The audio to logging pages inside the real settings window: typed text
// reaches the global settings only through Apply, and only when the
// network checks pass; the window shows the global values again after a
// discarded edit.
#include "config/Paths.h"
#include "config/Settings.h"
#include "settings_ui/FormSettings.h"
#include "tests/settings_ui/PageTyping.h"
#include "tests/settings_ui/SettingsWindowDriver.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <utility>

namespace {

// Types into the pages of the real settings window and compares the global settings before and
// after Apply, Cancel and reopening. Values go from appSettings into the controls on opening, and
// back on Apply once the network checks pass. For this reason the tests change appSettings before
// open() and examine it after the click. Controls are found by object name, and saved, from the
// base fixture, is the reference state. A temporary profile keeps the program's files apart.
class SettingsWindowPages : public SettingsWindowTest
{
  protected:
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        Paths::SetProfileDir(profile.path());
    }
    // Finds a plain line edit first, then the line edit inside a combo box of that name. The
    // result is null when nothing matches or the combo is not editable, so a caller should check
    // it before typing.
    QLineEdit* edit(const char* name)
    {
        if (auto* e = window.findChild<QLineEdit*>(name))
            return e;
        auto* combo = window.findChild<QComboBox*>(name);
        return combo ? combo->lineEdit() : nullptr;
    }

    TempDir profile;
};

// One typed value and the test its stored result must pass: the page to select, the control's
// object name, the text and a predicate on the settings after Apply.
struct TypedCase
{
    const char* node;
    const char* control;
    const char* typed;
    std::function<bool(const Settings&)> stored;
};

TEST_F(SettingsWindowPages, TypedTextReachesTheSettingsWithApply)
{
    // Several inputs are out of range and end as a fixed fallback instead of the previous value: a
    // scaling of 40 gives 100 although 150 was set, and a timer of 0 gives 1000 although 300 was
    // set. A log size of -1 gives 10485760, which is 10 * 1024 * 1024. The contacts period is
    // unsigned, so -1 wraps to 4294967295. Blanks are trimmed from the contacts file but kept in
    // the protocol name.
    const TypedCase cases[] = {
        {"Opus", "edBitrate", "32000",
         [](const Settings& s) { return s.uaConf.opus.bitrate == 32000; }},
        {"Opus", "edPacketLoss", "",
         [](const Settings& s) { return s.uaConf.opus.packetLoss == 10; }},
        {"Logging", "cbLogMaxFileSize", "-1",
         [](const Settings& s) { return s.Logging.MaxFileSize == 10485760; }},
        {"Tray Notifier", "edTrayNotifierGuiScaling", "40",
         [](const Settings& s) { return s.frmTrayNotifier.ScalingPct == 100; }},
        {"Scripts", "edScriptTimer", "0",
         [](const Settings& s) { return s.Scripts.Timer == 1000; }},
        {"Scripts", "edScriptOnDialFile", "dial.lua",
         [](const Settings& s) { return s.Scripts.OnDial == "dial.lua"; }},
        {"Audio Processing", "edWebRtcAecMsInSndCardBuf", "-5",
         [](const Settings& s) { return s.uaConf.webrtcAec.msInSndCardBuf == 120; }},
        {"Audio I/O", "edPortaudioInSuggestedLatency", "0.5",
         [](const Settings& s) { return s.uaConf.audioPortaudio.inSuggestedLatency == 0.5; }},
        {"Contacts", "edContactsFile", " /data/book.json ",
         [](const Settings& s) { return s.Contacts.File == "/data/book.json"; }},
        {"Contacts", "edContactsCheckIfFileUpdated", "-1",
         [](const Settings& s) { return s.Contacts.CheckIfFileUpdatedPeriod == 4294967295u; }},
        {"Integration", "edProtocolName", " sip ",
         [](const Settings& s) { return s.Integration.Protocol == " sip "; }},
    };
    for (const TypedCase& c : cases) {
        appSettings = saved;
        // These starting values differ from the fallbacks expected above, so a field left
        // untouched cannot pass for one that was replaced. Packet loss is the exception: its
        // starting value and expected result are both 10.
        appSettings.uaConf.webrtcAec.msInSndCardBuf = 60;
        appSettings.frmTrayNotifier.ScalingPct = 150;
        appSettings.Scripts.Timer = 300;
        appSettings.uaConf.opus.packetLoss = 10;
        open();
        select(c.node);
        QLineEdit* e = edit(c.control);
        // Ends the test with the control's name if the lookup failed, before a null pointer is
        // typed into.
        ASSERT_NE(nullptr, e) << c.control;
        TypeInto(e, c.typed);
        QTest::mouseClick(window.btnApply, Qt::LeftButton);
        // A successful Apply closes this window.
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
    // Kept so that the second Apply can pass with the port the window first showed.
    const QString good = max->text();
    TypeInto(max, "0");
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("Invalid RTP ports configuration!", dialogs.boxes[0].text);
    EXPECT_TRUE(window.isVisible());
    // The check covers the whole window: a bad port on the Network page also holds back valid
    // edits on Opus and Logging.
    EXPECT_EQ(saved.uaConf.opus.bitrate, appSettings.uaConf.opus.bitrate);
    EXPECT_EQ(saved.Logging.MaxFileSize, appSettings.Logging.MaxFileSize);

    // Only the port is typed again. The bitrate and log size are still in their controls from
    // before the failed attempt, and this Apply stores them.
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
    // No page is selected here; findChild searches the whole window, hidden pages included.
    TypeInto(edit("edBitrate"), "8000");
    TypeInto(edit("edScriptOnStartupFile"), "other.lua");
    // Closes the dialog as a cancel would, without running Apply.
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
    // Comparing the vectors checks the order of the codecs as well as their names.
    EXPECT_EQ((std::vector<std::string>{"G722/16000/1", "PCMA/8000/1"}),
              appSettings.uaConf.accounts[0].audio_codecs);
}

// Values away from the defaults on the pages Audio I/O to Logging come back
// from an Apply without edits as they were, field by field (the engine's
// own comparison leaves some out).
TEST_F(SettingsWindowPages, ApplyWithoutEditsKeepsValuesAwayFromTheDefaults)
{
    // Both names are references into the global settings, so the assignments below set what the
    // window will load.
    Settings& s = appSettings;
    UaConf& u = s.uaConf;
    std::strcpy(u.audioCfgSrc.mod, "aufile_mm");
    // The two escaped bytes are one UTF-8 letter, so the name also has to survive the way through
    // the control's text and back.
    std::strcpy(u.audioCfgSrc.wavefile, "announce \xc3\xa9.wav");
    std::strcpy(u.audioCfgPlay.mod, "nullaudio");
    std::strcpy(u.audioCfgRing.mod, "winwave2");
    // A device that is not present must stay in the settings, not be swapped for one that can be
    // listed.
    std::strcpy(u.audioCfgRing.dev, "unplugged headset");
    std::strcpy(u.audioCfgPlayIntercom.mod, "portaudio");
    std::strcpy(u.audioCfgPlayIntercom.dev, "gone too");
    // Compared exactly further down, so the edit has to show enough digits to read back the same
    // double.
    u.audioPortaudio.inSuggestedLatency = 0.0125;
    u.audioPortaudio.outSuggestedLatency = 1.5;
    u.aec = UaConf::AEC_SPEEX;
    u.webrtcAec = {45, -2};
    u.audioPreprocTx = {true, false, true, true, true, 12345};
    // 4000000000 is above 2147483647, so reading this field as a signed 32-bit number would lose
    // it.
    u.audioAgcRx = {true, 4000000000u, 7.25, 0.003, 0.5};
    u.recording.enabled = true;
    u.recording.recDir = UaConf::RecordingCfg::RECDIR_CUSTOM;
    u.recording.customRecDir = "/srv/rec";
    u.recording.channels = 2;
    u.recording.side = 2;
    u.recording.recStart = UaConf::RecordingCfg::RECSTART_MANUAL;
    // Filled by position: a field added or moved in the struct shifts the values behind it. The 18
    // values match the 18 fields tied together in the comparison below.
    u.opus = {false, false, true, 12000, true, 44100, true, true, true,
              true,  true,  true, true,  0,    true,  1,    true, 35};
    u.logMessages = true;
    u.logAubuf = true;
    s.Integration.Protocol = "callto";
    s.Integration.AddFilterWMCopyData = true;
    s.SipAccessUrl.AccessMode = Settings::_SipAccessUrl::ACCESS_MODE_PASSIVE;
    s.Contacts.File = "/data/book.json";
    s.Contacts.CheckIfFileUpdatedPeriod = 4294967295u;
    s.Contacts.StoreNoteInSeparateFile = true;
    s.frmContactPopup.ShowOnOutgoing = true;
    // The blanks at both ends are deliberate; this text must come back untrimmed.
    s.HttpQuery.Url = " https://x.test/?n=[number] ";
    s.HttpQuery.OpenMode = Settings::_HttpQuery::OPEN_MODE_INCOMING;
    s.History.ShowHint = false;
    s.History.NoStoreToFile = true;
    s.frmTrayNotifier.ScalingPct = 320;
    s.frmTrayNotifier.BackgroundImage = "back.bmp";
    s.frmTrayNotifier.HideWhenAnsweringCallAutomatically = true;
    s.Scripts.OnAudioDeviceError = "audio.lua";
    s.Scripts.OnRecorderState = "rec.lua";
    // The smallest positive timer is kept as it is, whereas a typed 0 is replaced by 1000.
    s.Scripts.Timer = 1;
    s.Scripts.Timer2 = 86400000;
    s.Logging.LogToFile = true;
    // Zero is a valid size and must stay; the typed -1 in the first test is what gets the
    // fallback.
    s.Logging.MaxFileSize = 0;
    s.Logging.LogRotate = 0;
    s.Logging.MaxUiLogLines = 200;
    s.Logging.ConsoleFont = {"DejaVu Sans Mono", 11, Font::STYLE_BOLD | Font::STYLE_ITALIC};
    s.hotkeyConf.emplace_back();
    s.phoneConf.push_back(PhoneConf{"gone.so"});
    // A full copy, taken after the last assignment and before the window opens. s and u keep
    // following the live settings and cannot serve as the reference.
    const Settings before = appSettings;
    open();
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());

    const UaConf& a = appSettings.uaConf;
    const UaConf& b = before.uaConf;
    // Pairs of references, the applied settings first and the copy second, so nothing is
    // duplicated. The alert device was not changed above but is compared as well.
    const std::pair<const UaConf::AudioCfg&, const UaConf::AudioCfg&> fields[] = {
        {a.audioCfgSrc, b.audioCfgSrc},
        {a.audioCfgPlay, b.audioCfgPlay},
        {a.audioCfgAlert, b.audioCfgAlert},
        {a.audioCfgRing, b.audioCfgRing},
        {a.audioCfgPlayIntercom, b.audioCfgPlayIntercom}};
    for (const auto& [got, was] : fields) {
        EXPECT_STREQ(was.mod, got.mod);
        EXPECT_STREQ(was.dev, got.dev) << was.mod;
    }
    EXPECT_STREQ(b.audioCfgSrc.wavefile, a.audioCfgSrc.wavefile);
    EXPECT_EQ(b.audioPortaudio, a.audioPortaudio);
    EXPECT_EQ(b.aec, a.aec);
    EXPECT_EQ(b.webrtcAec.msInSndCardBuf, a.webrtcAec.msInSndCardBuf);
    EXPECT_EQ(b.webrtcAec.skew, a.webrtcAec.skew);
    // std::tie builds a tuple of references to the fields, which gives a field-by-field
    // comparison. It stays valid because both settings objects outlive the expression. A field
    // added to the struct is compared only once it is listed here.
    const auto preproc = [](const UaConf::AudioPreprocTx& p) {
        return std::tie(p.enabled, p.denoiseEnabled, p.agcEnabled, p.vadEnabled, p.dereverbEnabled,
                        p.agcLevel);
    };
    EXPECT_TRUE(preproc(b.audioPreprocTx) == preproc(a.audioPreprocTx));
    EXPECT_EQ(b.audioAgcRx, a.audioAgcRx);
    EXPECT_EQ(b.recording.enabled, a.recording.enabled);
    EXPECT_EQ(b.recording.recDir, a.recording.recDir);
    EXPECT_EQ(b.recording.customRecDir, a.recording.customRecDir);
    EXPECT_EQ(b.recording.channels, a.recording.channels);
    EXPECT_EQ(b.recording.side, a.recording.side);
    EXPECT_EQ(b.recording.recStart, a.recording.recStart);
    const auto opus = [](const UaConf::Opus& o) {
        return std::tie(o.stereo, o.spropStereo, o.setBitrate, o.bitrate, o.setSamplerate,
                        o.samplerate, o.setCbr, o.cbr, o.setInbandFec, o.inbandFec, o.setDtx, o.dtx,
                        o.mirror, o.complexity, o.setApplication, o.application, o.setPacketLoss,
                        o.packetLoss);
    };
    EXPECT_TRUE(opus(b.opus) == opus(a.opus));
    EXPECT_EQ(b.logMessages, a.logMessages);
    EXPECT_EQ(b.logAubuf, a.logAubuf);
    // The codec list was not altered in this test; Apply must leave it alone here too.
    EXPECT_EQ(b.accounts[0].audio_codecs, a.accounts[0].audio_codecs);
    EXPECT_TRUE(appSettings.Integration == before.Integration);
    EXPECT_TRUE(appSettings.SipAccessUrl == before.SipAccessUrl);
    EXPECT_TRUE(appSettings.Contacts == before.Contacts);
    EXPECT_TRUE(appSettings.frmContactPopup == before.frmContactPopup);
    EXPECT_TRUE(appSettings.HttpQuery == before.HttpQuery);
    EXPECT_TRUE(appSettings.History == before.History);
    EXPECT_TRUE(appSettings.frmTrayNotifier == before.frmTrayNotifier);
    EXPECT_TRUE(appSettings.Scripts == before.Scripts);
    EXPECT_TRUE(appSettings.Logging == before.Logging);
    // The added hotkey is a default entry, and for hotkeys the number of entries is compared, not
    // their content. The phone entries below are compared whole.
    EXPECT_EQ(before.hotkeyConf.size(), appSettings.hotkeyConf.size());
    EXPECT_EQ(before.phoneConf, appSettings.phoneConf);
}

} // namespace
