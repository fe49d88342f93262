// The Audio I/O page over the tests' ALSA devices: module and device lists,
// the capture WAVE file, the PortAudio latencies in the user's number format.
#include "config/Paths.h"
#include "config/Settings.h"
#include "platform/qt/AudioDevicesList.h"
#include "settings_ui/pages/AudioIOPage.h"
#include "tests/settings_ui/PageTyping.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

// Before anything in this program touches ALSA.
const AlsaTestConfig& alsa = AlsaTestConfig::Install();

// Puts a module and a device name into the fixed-size character arrays of one audio role. strncpy
// fills the rest of the copied range with zeros, so a shorter name leaves nothing of a longer one
// behind. The last byte of each array is not written, so text that fills the array relies on a
// zero already being there.
void setDev(UaConf::AudioCfg& field, const char* mod, const std::string& dev)
{
    std::strncpy(field.mod, mod, sizeof field.mod - 1);
    std::strncpy(field.dev, dev.c_str(), sizeof field.dev - 1);
}

class AudioIO : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Set before a page exists, because the WAVE picker opens in this folder and accepts files
        // from it alone.
        Paths::SetProfileDir(profile.path());
        AudioDevicesList::Instance().Refresh();
        const AudioDevicesList& l = AudioDevicesList::Instance();
        // The tests use entries [0] and [1] of the wave lists and back() of PortAudio's. A fatal
        // failure in SetUp keeps the test body from running, so these asserts guard that indexing.
        ASSERT_GE(l.winwaveIn.size(), 2u) << "the tests' ALSA configuration has its devices";
        ASSERT_GE(l.winwaveOut.size(), 2u);
        ASSERT_FALSE(l.portaudioOut.empty());
    }

    // Fill, let the user act, read back into the same copy.
    void edit(Settings& cfg, const std::function<void(AudioIOPage&)>& act)
    {
        AudioIOPage page;
        // isVisible() is true only when the parent window is shown too, so without this the
        // visibility checks inside act would fail.
        page.show();
        page.Fill(cfg);
        act(page);
        EXPECT_TRUE(page.ReadBack(cfg));
    }

    TempDir profile;
    FakeDialogs dialogs;
};

TEST_F(AudioIO, PresentDevicesAreSelectedAndKept)
{
    const AudioDevicesList& l = AudioDevicesList::Instance();
    Settings cfg;
    // The second device, not the first: a page that merely left its list at entry 0 would fail the
    // check.
    setDev(cfg.uaConf.audioCfgSrc, "winwave", l.winwaveIn[1]);
    setDev(cfg.uaConf.audioCfgPlay, "winwave2", l.winwaveOut[0]);
    setDev(cfg.uaConf.audioCfgAlert, "portaudio", l.portaudioOut.back());
    setDev(cfg.uaConf.audioCfgRing, "nullaudio", "");
    setDev(cfg.uaConf.audioCfgPlayIntercom, "winwave", l.winwaveOut[1]);
    const UaConf before = cfg.uaConf;
    edit(cfg, [&](AudioIOPage& p) {
        EXPECT_EQ(QString::fromStdString(l.winwaveIn[1]), p.cbSoundInputDev->currentText());
        EXPECT_EQ(1, p.cbSoundInputMod->currentIndex());
        EXPECT_TRUE(p.cbSoundInputDev->isVisible());
        EXPECT_FALSE(p.edSoundInputWave->isVisible());
        EXPECT_FALSE(p.cbSoundRingOutputDev->isVisible()) << "null output has no device";
        EXPECT_FALSE(p.lblSoundRingOutputDev->isVisible());
        EXPECT_EQ(QString::fromStdString(l.portaudioOut.back()),
                  p.cbSoundAlertOutputDev->currentText());
    });
    EXPECT_TRUE(before == cfg.uaConf);
    const std::pair<const UaConf::AudioCfg&, const UaConf::AudioCfg&> fields[] = {
        {before.audioCfgSrc, cfg.uaConf.audioCfgSrc},
        {before.audioCfgPlay, cfg.uaConf.audioCfgPlay},
        {before.audioCfgAlert, cfg.uaConf.audioCfgAlert},
        {before.audioCfgRing, cfg.uaConf.audioCfgRing},
        {before.audioCfgPlayIntercom, cfg.uaConf.audioCfgPlayIntercom}};
    // The comparison above yields only true or false; these checks print the module or device name
    // that differs.
    for (const auto& [b, f] : fields) {
        EXPECT_STREQ(b.mod, f.mod);
        EXPECT_STREQ(b.dev, f.dev);
    }
}

// A headset that is not plugged in now is shown as missing and stays
// configured; choosing a present device replaces it.
TEST_F(AudioIO, MissingDeviceAmongOthersKeepsItsName)
{
    const AudioDevicesList& l = AudioDevicesList::Instance();
    Settings cfg;
    setDev(cfg.uaConf.audioCfgSrc, "portaudio", "USB headset");
    setDev(cfg.uaConf.audioCfgPlay, "winwave", "USB headset");
    edit(cfg, [&](AudioIOPage& p) {
        EXPECT_EQ("[NOT FOUND] USB headset", p.cbSoundOutputDev->currentText());
        // The missing device gets an entry of its own in addition to all the present ones.
        EXPECT_EQ(static_cast<int>(l.winwaveOut.size()) + 1, p.cbSoundOutputDev->count());
    });
    // The name comes back without the "[NOT FOUND] " that the list shows in front of it, so saving
    // repeatedly cannot pile up prefixes.
    EXPECT_STREQ("USB headset", cfg.uaConf.audioCfgSrc.dev);
    EXPECT_STREQ("USB headset", cfg.uaConf.audioCfgPlay.dev);

    edit(cfg, [&](AudioIOPage& p) {
        p.cbSoundOutputDev->setFocus();
        // Home goes to entry 0. That is the first present device, which also shows that the
        // missing entry is not put at the head of the list.
        QTest::keyClick(p.cbSoundOutputDev, Qt::Key_Home);
    });
    EXPECT_EQ(l.winwaveOut.front(), cfg.uaConf.audioCfgPlay.dev);
}

// Changing the module refills the device list from the stored settings, which stay as they were
// until ReadBack. What the user had picked in the list before the switch is therefore lost.
TEST_F(AudioIO, SwitchingModulesRefillsWithTheStoredDevice)
{
    const AudioDevicesList& l = AudioDevicesList::Instance();
    Settings cfg;
    setDev(cfg.uaConf.audioCfgPlay, "winwave", l.winwaveOut[1]);
    edit(cfg, [&](AudioIOPage& p) {
        // Moves away from the stored entry 1, so that the later check can tell the stored device
        // from the one last shown.
        p.cbSoundOutputDev->setCurrentIndex(0);
        // Null output hides the list; back on the wave devices the stored
        // device is selected again, not the one shown before.
        p.cbSoundOutputMod->setCurrentIndex(3);
        EXPECT_FALSE(p.cbSoundOutputDev->isVisible());
        p.cbSoundOutputMod->setCurrentIndex(1);
        EXPECT_TRUE(p.cbSoundOutputDev->isVisible());
        EXPECT_EQ(QString::fromStdString(l.winwaveOut[1]), p.cbSoundOutputDev->currentText());
        // PortAudio's list: the stored name again, or its missing entry.
        p.cbSoundOutputMod->setCurrentIndex(0);
        // Whether PortAudio lists a device under the same name depends on the ALSA setup, so the
        // expected text is worked out here instead of being fixed.
        const bool known = std::find(l.portaudioOut.begin(), l.portaudioOut.end(),
                                     l.winwaveOut[1]) != l.portaudioOut.end();
        EXPECT_EQ(QString::fromStdString((known ? "" : "[NOT FOUND] ") + l.winwaveOut[1]),
                  p.cbSoundOutputDev->currentText());
    });
    EXPECT_STREQ("portaudio", cfg.uaConf.audioCfgPlay.mod);
    // The wave device's name is stored under the PortAudio module, without the prefix even if the
    // list showed one.
    EXPECT_EQ(l.winwaveOut[1], cfg.uaConf.audioCfgPlay.dev);
}

TEST_F(AudioIO, FileSourceShowsTheWaveFileAndStoresTheHiddenList)
{
    Settings cfg;
    setDev(cfg.uaConf.audioCfgSrc, "aufile", "old device");
    std::strcpy(cfg.uaConf.audioCfgSrc.wavefile, "announce.wav");
    edit(cfg, [&](AudioIOPage& p) {
        EXPECT_TRUE(p.edSoundInputWave->isVisible());
        EXPECT_TRUE(p.btnSelectWaveFile->isVisible());
        EXPECT_TRUE(p.lblSoundInputDevice->isVisible());
        EXPECT_FALSE(p.cbSoundInputDev->isVisible());
        EXPECT_EQ("announce.wav", p.edSoundInputWave->text());
        TypeInto(p.edSoundInputWave, "other.wav");
    });
    EXPECT_STREQ("aufile", cfg.uaConf.audioCfgSrc.mod);
    EXPECT_STREQ("other.wav", cfg.uaConf.audioCfgSrc.wavefile);
    // The device list was never filled: its empty text is stored.
    EXPECT_STREQ("", cfg.uaConf.audioCfgSrc.dev);

    // Null input hides the label as well. With a file source it stayed visible, since it then
    // labels the wave file edit.
    setDev(cfg.uaConf.audioCfgSrc, "nullaudio", "");
    edit(cfg, [&](AudioIOPage& p) {
        EXPECT_FALSE(p.edSoundInputWave->isVisible());
        EXPECT_FALSE(p.lblSoundInputDevice->isVisible());
        EXPECT_FALSE(p.cbSoundInputDev->isVisible());
    });
    EXPECT_STREQ("nullaudio", cfg.uaConf.audioCfgSrc.mod);
}

// A module name the page does not offer selects entry 0, and ReadBack stores that entry even
// though the user touched nothing. "aufile" is such a name for the ring output only: the input
// list has six modules, the output list four.
TEST_F(AudioIO, UnknownModuleBecomesPortaudio)
{
    Settings cfg;
    setDev(cfg.uaConf.audioCfgSrc, "alsa", "");
    setDev(cfg.uaConf.audioCfgRing, "aufile", ""); // not an output module
    edit(cfg, [](AudioIOPage& p) {
        EXPECT_EQ(0, p.cbSoundInputMod->currentIndex());
        EXPECT_EQ(0, p.cbSoundRingOutputMod->currentIndex());
        EXPECT_EQ(4, p.cbSoundRingOutputMod->count());
        EXPECT_EQ(6, p.cbSoundInputMod->count());
    });
    EXPECT_STREQ("portaudio", cfg.uaConf.audioCfgSrc.mod);
    EXPECT_STREQ("portaudio", cfg.uaConf.audioCfgRing.mod);
}

// Cuts to the fields' sizes never leave half a character behind.
TEST_F(AudioIO, LongWaveFileNameIsCutAtACharacter)
{
    Settings cfg;
    setDev(cfg.uaConf.audioCfgSrc, "aufile", "");
    // 510 ASCII bytes, then a three-byte character that does not fit.
    const QString typed = QString(510, 'a') + QString::fromUtf8("\u20ac") + "b";
    edit(cfg, [&](AudioIOPage& p) { p.edSoundInputWave->setText(typed); });
    EXPECT_EQ(std::string(510, 'a'), cfg.uaConf.audioCfgSrc.wavefile);
}

// One text typed under the German locale and the latency it must leave in a new Settings, where
// 0.1 means that the text was not accepted.
struct LatencyCase
{
    const char* typed;
    double expected;
};

TEST_F(AudioIO, LatenciesInTheUsersNumberFormat)
{
    // A default-constructed QLocale is a copy of the current default. That default is shared by
    // the whole process, so it is put back at the end for the tests that follow.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Settings cfg;
    cfg.uaConf.audioPortaudio.inSuggestedLatency = 0.1;
    edit(cfg, [](AudioIOPage& p) { EXPECT_EQ("0,1", p.edPortaudioInSuggestedLatency->text()); });
    // The comma is the decimal sign here: "0,25" gives 0.25 and "2" gives 2.0. Letters and an
    // empty edit leave the 0.1 alone.
    for (const LatencyCase c : {LatencyCase{"0,25", 0.25}, LatencyCase{"2", 2.0},
                                LatencyCase{"abc", 0.1}, LatencyCase{"", 0.1}}) {
        // New settings for each row; with a shared copy, "abc" would keep the 2.0 of the row
        // before instead of 0.1.
        Settings one;
        edit(one, [&](AudioIOPage& p) { TypeInto(p.edPortaudioOutSuggestedLatency, c.typed); });
        EXPECT_DOUBLE_EQ(c.expected, one.uaConf.audioPortaudio.outSuggestedLatency) << c.typed;
    }
    // The page that the next edit() builds has to read "0.05" with a point, so the format follows
    // the default locale of the moment.
    QLocale::setDefault(QLocale::c());
    edit(cfg, [](AudioIOPage& p) { TypeInto(p.edPortaudioInSuggestedLatency, "0.05"); });
    EXPECT_DOUBLE_EQ(0.05, cfg.uaConf.audioPortaudio.inSuggestedLatency);
    QLocale::setDefault(saved);
}

// ---- the capture WAVE picker ----

class WavePicker : public AudioIO
{
  protected:
    // Creates the missing folders and a small file, then returns the path unchanged so that a
    // table row can create its file in place.
    std::string make(const std::string& path)
    {
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        EXPECT_TRUE(WriteFileBytes(path, "RIFF"));
        return path;
    }
    // Picks `chosen` with the page's button and gives the edit's text.
    std::string pick(const std::string& chosen)
    {
        dialogs.openPath = chosen;
        Settings cfg;
        setDev(cfg.uaConf.audioCfgSrc, "aufile", "");
        // A known name in the edit beforehand, so a refused or cancelled choice can be recognised
        // by "kept.wav" still being there.
        std::strcpy(cfg.uaConf.audioCfgSrc.wavefile, "kept.wav");
        std::string shown;
        edit(cfg, [&](AudioIOPage& p) {
            QTest::mouseClick(p.btnSelectWaveFile, Qt::LeftButton);
            // Read inside the callback, because the page is destroyed when edit() returns.
            shown = p.edSoundInputWave->text().toStdString();
        });
        return shown;
    }
};

TEST_F(WavePicker, OnlyFilesDirectlyInTheProfileAreTaken)
{
    // A sibling of the profile folder whose name is the same in capitals. Where file names are
    // case-sensitive this is a different folder, so a comparison that ignored case would wrongly
    // accept its file.
    const std::string upper =
        profile.path() + "/../" +
        QFileInfo(QString::fromStdString(profile.path())).fileName().toUpper().toStdString();
    const std::string link = profile.path() + "-link";
    // The link has another path but leads to the same folder, so comparing the path texts would
    // refuse the file although it lies in the profile.
    std::filesystem::create_directory_symlink(profile.path(), link);
    make(profile.file("linked.wav"));
    struct Case
    {
        const char* what;
        std::string chosen;
        std::string shown;
        // Needed next to the shown text: a cancel and a refusal both leave "kept.wav", but only
        // the refusal brings up a message box.
        bool refused;
    };
    const Case cases[] = {
        {"same folder", make(profile.file("ring one.wav")), "ring one.wav", false},
        {"through a link to the folder", link + "/linked.wav", "linked.wav", false},
        {"subfolder", make(profile.file("sounds/sub.wav")), "kept.wav", true},
        {"same name in another letter case", make(upper + "/case.wav"), "kept.wav", true},
        {"parent folder",
         make(profile.path() + "/../outside-" +
              QFileInfo(QString::fromStdString(profile.path())).fileName().toStdString() + ".wav"),
         "kept.wav", true},
        {"cancel", "", "kept.wav", false},
    };
    for (const Case& c : cases) {
        dialogs.boxes.clear();
        EXPECT_EQ(c.shown, pick(c.chosen)) << c.what;
        ASSERT_EQ(c.refused ? 1u : 0u, dialogs.boxes.size()) << c.what;
        if (c.refused) {
            EXPECT_EQ("File was not updated.\nFor portability source WAVE files must be placed in "
                      "application "
                      "directory.",
                      dialogs.boxes[0].text);
            EXPECT_EQ(Dialogs::Icon::Warning, dialogs.boxes[0].icon);
        }
    }
    // The requests are not cleared between rows, so [0] belongs to the first pick. The dialog is
    // expected to open in the profile folder and to propose the file named in the edit.
    ASSERT_FALSE(dialogs.openRequests.empty());
    EXPECT_EQ(profile.path(), dialogs.openRequests[0].initialDir);
    EXPECT_EQ(profile.file("kept.wav"), dialogs.openRequests[0].fileName);
    EXPECT_EQ("WAVE files (*.wav)|*.wav", dialogs.openRequests[0].filter);
    // These three lie beside the profile folder, not in it. remove() deletes the link and not the
    // folder it leads to, and cases[4] is the "parent folder" row, so the index has to follow the
    // table's order.
    std::filesystem::remove(link);
    std::filesystem::remove_all(upper);
    std::filesystem::remove(cases[4].chosen);
}

} // namespace
