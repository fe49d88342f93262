// The ring, message-sound and image pickers of the settings window over a
// temporary profile, the file dialog answered by the fake: which folders a
// sound may come from, what is stored, what is asked.
#include "config/Paths.h"
#include "tests/settings_ui/SettingsWindowDriver.h"
#include "tests/support/TempDir.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Presses the file pick buttons of the settings window and follows the chosen path into the edit,
// the window's working copy and, after Apply, the global settings. SetUp points the program at a
// temporary profile holding a few tiny files, with a second folder standing for any place outside
// it. A test sets dialogs.openPath as the fake dialog's answer before the click, then reads
// openRequests for what was asked and boxes for refusals. Ring and message sounds must lie
// directly in the profile folder, while images may come from anywhere.
class Pickers : public SettingsWindowTest
{
  protected:
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        Paths::SetProfileDir(profile.path());
        fs::create_directory(profile.file("sub"));
        fs::create_directory(profile.file("img"));
        // A few leading bytes are enough as content, since the tests look at where a file lies and
        // what it is called.
        WriteFileBytes(profile.file("ring2.wav"), "RIFF");
        WriteFileBytes(profile.file("sub/ring3.wav"), "RIFF");
        WriteFileBytes(elsewhere.file("ring4.wav"), "RIFF");
        WriteFileBytes(profile.file("img/pad.bmp"), "BM");
        WriteFileBytes(elsewhere.file("face.bmp"), "BM");
    }
    void TearDown() override
    {
        // The base class is taken down while the temporary profile is still set; the earlier
        // directory comes back after that. The temporary folders go later still, when the fixture
        // is destroyed.
        SettingsWindowTest::TearDown();
        Paths::SetProfileDir(previousProfile);
    }
    // The profile's path with its last component in upper case: another
    // folder here.
    std::string otherCase() const
    {
        fs::path p(profile.path());
        std::string last = p.filename().string();
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a plain char may hold.
        for (char& ch : last)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return (p.parent_path() / last).string();
    }

    // Read while the fixture is constructed, so before SetUp replaces the profile directory.
    std::string previousProfile = Paths::profileDir;
    TempDir profile;
    TempDir elsewhere;
};

// The two refusals differ in their first words alone, so comparing the full text shows which
// picker produced the message.
constexpr const char* kRingRefused = "Ring file was not updated.\nFor portability ring WAVE files "
                                     "must be placed in application directory.";
constexpr const char* kSoundRefused = "Audio file was not updated.\nFor portability ring WAVE "
                                      "files must be placed in application directory.";

// The folder of the chosen file is judged by where it really leads, not by its spelling: a link to
// the profile and "sub/.." both pass, while a true subfolder and a name differing in letter case
// do not. What is stored is the bare file name.
TEST_F(Pickers, RingFilesComeOnlyFromTheProfileDirectoryItself)
{
    const std::string otherCaseDir = otherCase();
    // With no lower-case letter in the folder name, otherCase() would return the profile itself
    // and the last case would prove nothing.
    ASSERT_NE(otherCaseDir, profile.path()) << "the temporary folder has no letters to change";
    fs::create_directory(otherCaseDir);
    WriteFileBytes(otherCaseDir + "/ring2.wav", "RIFF");
    fs::create_directory_symlink(profile.path(), elsewhere.file("link"));

    struct Case
    {
        const char* name;
        std::string chosen;
        bool accepted;
    };
    const Case cases[] = {
        {"profile folder", profile.file("ring2.wav"), true},
        {"through a link to it", elsewhere.file("link/ring2.wav"), true},
        {"with a dot segment", profile.file("sub/../ring2.wav"), true},
        {"subfolder", profile.file("sub/ring3.wav"), false},
        {"other folder", elsewhere.file("ring4.wav"), false},
        {"other letter case", otherCaseDir + "/ring2.wav", false},
    };
    for (const Case& c : cases) {
        // An accepted case leaves "ring2.wav" in the global settings, so each round starts again
        // from the saved ones. The value "old.wav" then shows whether a refusal left the field
        // alone.
        appSettings = saved;
        appSettings.Ring.Bellcore[2] = "old.wav";
        dialogs.boxes.clear();
        dialogs.openRequests.clear();
        dialogs.openPath = c.chosen;
        open();
        select("Ring");
        click("btnRingSelectBellcoreDr3");
        ASSERT_EQ(dialogs.openRequests.size(), 1u) << c.name;
        const FileDialogRequest& r = dialogs.openRequests[0];
        EXPECT_EQ(r.initialDir, profile.path()) << c.name;
        // The current name is proposed even though no old.wav exists in the profile; the image
        // picker below behaves differently.
        EXPECT_EQ(r.fileName, profile.path() + "/old.wav") << c.name;
        EXPECT_EQ(r.filter, "WAVE files (*.wav)|*.wav") << c.name;
        if (c.accepted) {
            EXPECT_TRUE(dialogs.boxes.empty()) << c.name;
            EXPECT_EQ(child<QLineEdit>("edRingBellcoreDr3")->text(), "ring2.wav") << c.name;
            // A ring pick reaches the working copy at once, before Apply.
            EXPECT_EQ(window.tmpSettings.Ring.Bellcore[2], "ring2.wav") << c.name;
        } else {
            // Stops before boxes[0] is read if the refusal did not appear.
            ASSERT_EQ(dialogs.boxes.size(), 1u) << c.name;
            EXPECT_EQ(dialogs.boxes[0].text, kRingRefused);
            EXPECT_EQ(dialogs.boxes[0].caption, "Settings");
            EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Warning);
            EXPECT_EQ(child<QLineEdit>("edRingBellcoreDr3")->text(), "old.wav") << c.name;
            EXPECT_EQ(window.tmpSettings.Ring.Bellcore[2], "old.wav") << c.name;
        }
        apply();
        EXPECT_EQ(appSettings.Ring.Bellcore[2], c.accepted ? "ring2.wav" : "old.wav") << c.name;
    }
}

TEST_F(Pickers, EveryRingButtonServesItsOwnEdit)
{
    // One suffix for the default ring and eight for the Bellcore ones. All nine get the same file,
    // so a button that wrote into another's edit would leave its own field without "ring2.wav".
    const char* suffixes[] = {"Default",     "BellcoreDr1", "BellcoreDr2",
                              "BellcoreDr3", "BellcoreDr4", "BellcoreDr5",
                              "BellcoreDr6", "BellcoreDr7", "BellcoreDr8"};
    dialogs.openPath = profile.file("ring2.wav");
    open();
    select("Ring");
    for (const char* s : suffixes)
        click(("btnRingSelect" + std::string(s)).c_str());
    apply();
    EXPECT_EQ(appSettings.Ring.DefaultRing, "ring2.wav");
    for (const std::string& b : appSettings.Ring.Bellcore)
        EXPECT_EQ(b, "ring2.wav");
}

TEST_F(Pickers, CancelledPickChangesNothingAndAPickIsLostWithTheWindowsCancel)
{
    // No openPath is set yet, which the fake answers as a cancelled dialog.
    open();
    select("Ring");
    click("btnRingSelectDefault");
    EXPECT_EQ(child<QLineEdit>("edRingDefault")->text().toStdString(), saved.Ring.DefaultRing);
    EXPECT_TRUE(dialogs.boxes.empty());

    dialogs.openPath = profile.file("ring2.wav");
    click("btnRingSelectDefault");
    EXPECT_EQ(child<QLineEdit>("edRingDefault")->text(), "ring2.wav");
    // The pick has already changed the edit, so this shows that the window's Cancel discards it
    // before it gets to the global settings.
    QTest::mouseClick(window.btnCancel, Qt::LeftButton);
    EXPECT_TRUE(appSettings == saved);
}

TEST_F(Pickers, MessageSoundHasItsOwnRefusal)
{
    // Set before open(), because the window takes its values from the global settings when it
    // opens.
    appSettings.Messages.Ring = "pluck.wav";
    dialogs.openPath = profile.file("sub/ring3.wav");
    open();
    select("Messages");
    click("btnMessagesSelectRing");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, kSoundRefused);
    EXPECT_EQ(dialogs.openRequests.at(0).fileName, profile.path() + "/pluck.wav");
    EXPECT_EQ(child<QLineEdit>("edMessagesRing")->text(), "pluck.wav");

    dialogs.openPath = profile.file("ring2.wav");
    click("btnMessagesSelectRing");
    // Still the one box from the refusal above; the accepted pick adds none.
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    apply();
    EXPECT_EQ(appSettings.Messages.Ring, "ring2.wav");
}

TEST_F(Pickers, ImagesFromAnyFolderAreStoredByName)
{
    // One image picker: its button, its edit, the field it ends in and the filter it offers. field
    // is a function so that the same case can read the working copy, the saved settings and the
    // global ones.
    struct Case
    {
        const char* button;
        const char* edit;
        std::function<std::string(const Settings&)> field;
        const char* filter;
    };
    const char* bitmaps = "Bitmaps (*.bmp)|*.bmp|All files|*.*";
    const std::vector<Case> cases = {
        {"btnSelectDialpadBackgroundImage", "edDialpadBackgroundImage",
         [](const Settings& s) { return s.frmMain.DialpadBackgroundImage; }, bitmaps},
        {"btnSelectMainIconFile", "edMainIconFile",
         [](const Settings& s) { return s.frmMain.MainIcon; },
         "Icon files (*.ico)|*.ico|All files|*.*"},
        {"btnSelectTrayNotificationImage", "edTrayNotificationImage",
         [](const Settings& s) { return s.frmMain.TrayNotificationImage; }, bitmaps},
        {"btnSelectBmpBtnBackspace", "edBmpBtnBackspace",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpBtnBackspace; }, bitmaps},
        {"btnSelectBmpBtnConsoleShow", "edBmpBtnConsoleShow",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpConsoleShow; }, bitmaps},
        {"btnSelectBmpBtnConsoleHide", "edBmpBtnConsoleHide",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpConsoleHide; }, bitmaps},
        {"btnSelectBmpBtnResetMicVolume", "edBmpBtnResetMicVolume",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpBtnResetMicVolume; }, bitmaps},
        {"btnSelectBmpBtnResetSpeakerVolume", "edBmpBtnResetSpeakerVolume",
         [](const Settings& s) { return s.frmMain.bitmaps.bmpBtnResetSpeakerVolume; }, bitmaps},
    };
    for (const Case& c : cases) {
        appSettings = saved;
        dialogs.openRequests.clear();
        // The same bitmap answers the icon picker as well, whose filter asks for *.ico: the filter
        // is passed to the dialog, and the name that comes back is taken whatever its extension.
        dialogs.openPath = elsewhere.file("face.bmp");
        open();
        select("Branding, bitmaps");
        click(c.button);
        ASSERT_EQ(dialogs.openRequests.size(), 1u) << c.button;
        EXPECT_EQ(dialogs.openRequests[0].initialDir, profile.path() + "/img/") << c.button;
        EXPECT_EQ(dialogs.openRequests[0].filter, c.filter) << c.button;
        EXPECT_EQ(child<QLineEdit>(c.edit)->text(), "face.bmp") << c.button;
        // The working copy takes the edit at read-back only.
        EXPECT_EQ(c.field(window.tmpSettings), c.field(saved)) << c.button;
        apply();
        EXPECT_EQ(c.field(appSettings), "face.bmp") << c.button;
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Pickers, ImagePickerProposesTheCurrentFileOnlyWhenItExists)
{
    // SetUp creates img/pad.bmp but no gone.bmp, so the first request carries a full path and the
    // second an empty name. With no openPath set, both dialogs count as cancelled.
    appSettings.frmMain.DialpadBackgroundImage = "pad.bmp";
    appSettings.frmMain.bitmaps.bmpBtnBackspace = "gone.bmp";
    open();
    select("Branding, bitmaps");
    click("btnSelectDialpadBackgroundImage");
    click("btnSelectBmpBtnBackspace");
    ASSERT_EQ(dialogs.openRequests.size(), 2u);
    EXPECT_EQ(dialogs.openRequests[0].fileName, profile.path() + "/img/pad.bmp");
    EXPECT_EQ(dialogs.openRequests[1].fileName, "");
    // Cancelled: the edits keep their names.
    EXPECT_EQ(child<QLineEdit>("edDialpadBackgroundImage")->text(), "pad.bmp");
    EXPECT_EQ(child<QLineEdit>("edBmpBtnBackspace")->text(), "gone.bmp");
}

} // namespace
