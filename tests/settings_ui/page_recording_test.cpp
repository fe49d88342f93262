// The Recording page: the controls, the folder browser and "Open", which
// works on the applied settings only.
#include "config/Paths.h"
#include "config/Settings.h"
#include "settings_ui/pages/RecordingPage.h"
#include "tests/settings_ui/PageTyping.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/RecordingUrlOpener.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Rec = UaConf::RecordingCfg;

// Drives a visible RecordingPage with key and mouse events and checks what reaches the Settings
// copy, the faked folder dialog and the faked URL opener. Fill loads the controls and ReadBack
// stores them, while the open button reads the global appSettings instead. That global is shared
// by the whole test program, so SetUp saves its recording part and TearDown puts it back. The
// profile is a temporary folder, and the default recordings folder lies inside it.
class Recording : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Paths::SetProfileDir(profile.path());
        saved = appSettings.uaConf.recording;
        // isVisible is true only when the window itself is shown, so without this the checks that
        // expect a visible control would fail.
        page.show();
    }
    void TearDown() override { appSettings.uaConf.recording = saved; }

    TempDir profile;
    FakeDialogs dialogs;
    RecordingUrlOpener opener;
    Rec saved;
    // Declared last, so it is destroyed first, while the fakes and the temporary folder still
    // exist.
    RecordingPage page;
};

TEST_F(Recording, FillAndReadBack)
{
    Settings cfg;
    Rec& r = cfg.uaConf.recording;
    r.enabled = true;
    r.recDir = Rec::RECDIR_CUSTOM;
    r.customRecDir = " /data/rec ";
    // One channel keeps the side list visible, and side 2 selects its "remote party only" entry.
    r.channels = 1;
    r.side = 2;
    r.recStart = Rec::RECSTART_EARLY_OR_CONFIRMED;
    page.Fill(cfg);
    EXPECT_TRUE(page.edCustomRecDir->isVisible());
    EXPECT_TRUE(page.btnSelectCustomRecDir->isVisible());
    EXPECT_TRUE(page.cbRecordedSide->isVisible());
    EXPECT_EQ("remote party only", page.cbRecordedSide->currentText());
    // This has to be a copy: r refers into cfg, which ReadBack overwrites, so comparing with r
    // itself would prove nothing.
    const Rec before = r;
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ(before.enabled, r.enabled);
    EXPECT_EQ(before.recDir, r.recDir);
    EXPECT_EQ(" /data/rec ", r.customRecDir) << "stored as it stands";
    EXPECT_EQ(before.channels, r.channels);
    EXPECT_EQ(before.side, r.side);
    EXPECT_EQ(before.recStart, r.recStart);

    // The default folder hides the custom one's controls.
    page.cbRecDirType->setFocus();
    QTest::keyClick(page.cbRecDirType, Qt::Key_Up);
    EXPECT_FALSE(page.edCustomRecDir->isVisible());
    EXPECT_FALSE(page.lblCustomRecDir->isVisible());
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ(Rec::RECDIR_DEFAULT, r.recDir);
}

// Stereo records both sides apart: no side to choose, but the list's
// index is stored all the same.
TEST_F(Recording, StereoHidesTheSide)
{
    Settings cfg;
    cfg.uaConf.recording.channels = 2;
    cfg.uaConf.recording.side = 1;
    page.Fill(cfg);
    EXPECT_FALSE(page.cbRecordedSide->isVisible());
    EXPECT_FALSE(page.lblRecordedSide->isVisible());
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ(2u, cfg.uaConf.recording.channels);
    EXPECT_EQ(1u, cfg.uaConf.recording.side);

    page.cbRecordingChannels->setFocus();
    // Up goes from two channels to one, and the side list must reappear on that change alone,
    // without another Fill.
    QTest::keyClick(page.cbRecordingChannels, Qt::Key_Up);
    EXPECT_TRUE(page.cbRecordedSide->isVisible());
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ(1u, cfg.uaConf.recording.channels);
}

// A side without an entry leaves the list on the entry it showed.
TEST_F(Recording, SideWithoutEntryKeepsTheShownOne)
{
    Settings cfg;
    cfg.uaConf.recording.side = 1;
    page.Fill(cfg);
    cfg.uaConf.recording.side = 3;
    // Side 3 has no entry, so this fill leaves index 1 from the first one, and ReadBack then
    // replaces the stored 3 with 1.
    page.Fill(cfg);
    EXPECT_EQ(1, page.cbRecordedSide->currentIndex());
    ASSERT_TRUE(page.ReadBack(cfg));
    EXPECT_EQ(1u, cfg.uaConf.recording.side);
}

TEST_F(Recording, FolderBrowser)
{
    Settings cfg;
    cfg.uaConf.recording.recDir = Rec::RECDIR_CUSTOM;
    page.Fill(cfg);
    struct Case
    {
        const char* what;
        std::string typed;
        std::string answer;
        std::string startDir;
        std::string shown;
    };
    // The dialog gets a start folder only when the edit names an existing one. An empty answer
    // stands for cancel, so "/keep" stays in the edit, while any other answer replaces the text.
    const Case cases[] = {
        {"existing folder is the start", profile.path(), "/var/tmp", profile.path(), "/var/tmp"},
        {"missing folder: no start", profile.file("none"), "/srv", "", "/srv"},
        {"empty edit: no start", "", profile.path(), "", profile.path()},
        {"cancel keeps the edit", "/keep", "", "", "/keep"},
    };
    for (const Case& c : cases) {
        // The fake collects requests, so they are cleared to make index 0 the request of this
        // case.
        dialogs.folderRequests.clear();
        TypeInto(page.edCustomRecDir, QString::fromStdString(c.typed));
        dialogs.folderAnswer = c.answer;
        QTest::mouseClick(page.btnSelectCustomRecDir, Qt::LeftButton);
        ASSERT_EQ(1u, dialogs.folderRequests.size()) << c.what;
        EXPECT_EQ("Recordings dir:", dialogs.folderRequests[0].caption);
        EXPECT_EQ(c.startDir, dialogs.folderRequests[0].startDir) << c.what;
        EXPECT_EQ(c.shown, page.edCustomRecDir->text().toStdString()) << c.what;
    }
}

// "Open" takes the applied settings, never the page's, and hands only an
// existing absolute folder to the desktop, as a local folder.
TEST_F(Recording, OpenTakesTheAppliedFolderWhenItExists)
{
    Settings cfg;
    cfg.uaConf.recording.recDir = Rec::RECDIR_CUSTOM;
    // The page holds "/", a folder that exists, so a button that read the page would open it even
    // in the cases that expect nothing.
    cfg.uaConf.recording.customRecDir = "/";
    page.Fill(cfg);

    struct Case
    {
        const char* what;
        Rec::RecDir dir;
        std::string custom;
        bool create;
        std::string opened; // empty: nothing opened
    };
    const std::string recordings = profile.file("recordings/");
    const std::string custom = profile.file("custom");
    // The order matters: the default folder has to be missing in the first case, and the second
    // creates it for good. The relative "recordings" is refused at the end although a folder of
    // that name then exists in the profile.
    const Case cases[] = {
        {"default folder missing", Rec::RECDIR_DEFAULT, "", false, ""},
        {"default folder", Rec::RECDIR_DEFAULT, "", true, recordings},
        {"custom folder gets its slash", Rec::RECDIR_CUSTOM, custom, true, custom + "/"},
        {"custom folder missing", Rec::RECDIR_CUSTOM, profile.file("gone"), false, ""},
        {"custom folder named none", Rec::RECDIR_CUSTOM, "", false, ""},
        {"relative custom folder", Rec::RECDIR_CUSTOM, "recordings", false, ""},
    };
    for (const Case& c : cases) {
        opener.files.clear();
        appSettings.uaConf.recording.recDir = c.dir;
        appSettings.uaConf.recording.customRecDir = c.custom;
        if (c.create)
            QDir().mkpath(
                QString::fromStdString(c.dir == Rec::RECDIR_DEFAULT ? recordings : c.custom));
        QTest::mouseClick(page.btnOpenRecordingFolder, Qt::LeftButton);
        if (c.opened.empty()) {
            EXPECT_TRUE(opener.files.empty()) << c.what;
        } else {
            ASSERT_EQ(1u, opener.files.size()) << c.what;
            EXPECT_EQ(c.opened, opener.files[0]) << c.what;
        }
        EXPECT_TRUE(opener.urls.empty()) << c.what;
    }
    EXPECT_FALSE(QDir(QString::fromStdString(profile.file("gone"))).exists())
        << "the folder is not created";
}

} // namespace
