/*
 * Checks what Finalize() saves and which ways of ending the program reach it. The usual path is to
 * set the global appSettings, build the main window from it with create(), change or close the
 * window, and then look at the settings file on disk instead of at memory. Settings must be in
 * place before create(), which hands them to the window. That finalisation ran just once is told
 * by counting its "Finalizing..." line in the log, or by a file that stays untouched.
 */
#include "app/FormAbout.h"
#include "app/FormTrayNotifier.h"
#include "buttons/ui/FormButtonEdit.h"
#include "contacts/ui/FormContactCsvImport.h"
#include "contacts/ui/FormContactEditor.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/FormContactsCsvImport.h"
#include "settings_ui/FormSettings.h"
#include "settings_ui/FormSettingsPatch.h"
#include "settings_ui/FormTroubleshooting.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/NamedChild.h"

#include <QAction>
#include <QSlider>
#include <sys/stat.h>

namespace {

class ShutdownTest : public MainWindowTest
{
  protected:
    std::string settingsFile() const { return Paths::GetConfig(); }
    // Tells only that the file exists, not what it holds. A false result means something only
    // because create() itself leaves no file behind.
    bool settingsWritten() const
    {
        struct stat st;
        return stat(settingsFile().c_str(), &st) == 0;
    }
    // What the written file holds, read into fresh settings.
    Settings written() const
    {
        Settings s;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns Settings. After a failed read the caller still gets an object, and
        // the test is already marked as failed.
        EXPECT_EQ(s.Read(settingsFile()), 0);
        return s;
    }
};

TEST_F(ShutdownTest, FinalizeWritesTheSettingsOnceAndLogsOnce)
{
    create();
    frmMain->Finalize();
    ASSERT_TRUE(settingsWritten());
    // Replaces the saved settings with bytes no save would produce. If either later call wrote the
    // file again, the marker would be gone.
    ASSERT_TRUE(WriteFileBytes(settingsFile(), "marker"));
    frmMain->Finalize();
    frmMain->actExitExecute();
    EXPECT_EQ(ReadFileBytes(settingsFile()), "marker");
    EXPECT_EQ(count("Finalizing...\n"), 1);
}

TEST_F(ShutdownTest, FinalizeStoresVolumesPositionAndWindowPlaces)
{
    appSettings.frmMain.AppPositionX = 40;
    appSettings.frmMain.AppPositionY = 50;
    // The four numbers are left, top, width and height, as the checks at the end of the test show.
    appSettings.frmContactPopup = {false, false, 11, 22, 333, 144};
    appSettings.History.ListColumnWidths = {80, 120};
    create();
    // Placed as the entry point does.
    frmContactPopup->move(11, 22);
    frmContactPopup->resize(333, 144);
    frmMain->ApplyHistorySettings();
    child<QSlider>(frmMain, "trbarSoftvolMic")
        ->setValue(child<QSlider>(frmMain, "trbarSoftvolMic")->maximum());
    child<QSlider>(frmMain, "trbarSoftvolSpeaker")
        ->setValue(child<QSlider>(frmMain, "trbarSoftvolSpeaker")->minimum());
    // Differs from the 40, 50 in the settings, so the saved position can only have come from the
    // window itself.
    frmMain->move(123, 77);
    const QPoint notifier = frmTrayNotifier->pos();
    frmMain->Finalize();

    const Settings s = written();
    // The microphone slider at its top is stored as 512; the speaker slider at its bottom is
    // stored as 10, not 0.
    EXPECT_EQ(s.uaConf.audioSoftVol.tx, 512u);
    EXPECT_EQ(s.uaConf.audioSoftVol.rx, 10u);
    EXPECT_FALSE(s.frmMain.Maximized);
    EXPECT_EQ(s.frmMain.AppPositionX, 123);
    EXPECT_EQ(s.frmMain.AppPositionY, 77);
    EXPECT_EQ(s.frmTrayNotifier.PosX, notifier.x());
    EXPECT_EQ(s.frmTrayNotifier.PosY, notifier.y());
    EXPECT_EQ(s.frmContactPopup.PosX, 11);
    EXPECT_EQ(s.frmContactPopup.PosY, 22);
    EXPECT_EQ(s.frmContactPopup.Width, 333);
    EXPECT_EQ(s.frmContactPopup.Height, 144);
    EXPECT_EQ(s.History.ListColumnWidths, (std::vector<int>{80, 120}));
}

// Windows nobody opened are never built, neither at start nor to save
// their places at the end: they keep the places the settings gave them.
TEST_F(ShutdownTest, WindowsNeverOpenedAreNotBuiltAndKeepTheirStoredPlaces)
{
    appSettings.frmContactPopup = {false, false, 11, 22, 333, 144};
    appSettings.frmTrayNotifier.PosX = 71;
    appSettings.frmTrayNotifier.PosY = 82;
    create();
    // Asks through existing(), so that the check does not itself build the windows it expects to
    // be missing.
    const auto noneBuilt = [] {
        return !frmSettings.existing() && !frmAbout.existing() && !frmTrayNotifier.existing() &&
               !frmTroubleshooting.existing() && !frmContactCsvImport.existing() &&
               !frmContactEditor.existing() && !frmContactPopup.existing() &&
               !frmContactsCsvImport.existing() && !frmButtonEdit.existing() &&
               !frmSettingsPatch.existing();
    };
    EXPECT_TRUE(noneBuilt());
    frmMain->Finalize();
    EXPECT_TRUE(noneBuilt());

    const Settings s = written();
    EXPECT_EQ(s.frmTrayNotifier.PosX, 71);
    EXPECT_EQ(s.frmTrayNotifier.PosY, 82);
    EXPECT_EQ(s.frmContactPopup.PosX, 11);
    EXPECT_EQ(s.frmContactPopup.PosY, 22);
    EXPECT_EQ(s.frmContactPopup.Width, 333);
    EXPECT_EQ(s.frmContactPopup.Height, 144);
}

TEST_F(ShutdownTest, VolumeAtTheTopComesBackAtTheTop)
{
    create();
    QSlider* mic = child<QSlider>(frmMain, "trbarSoftvolMic");
    mic->setValue(mic->maximum());
    frmMain->Finalize();
    DestroyForms();
    // Clears the settings in memory, so the second window can get its volume only from the file.
    appSettings = Settings();
    ASSERT_EQ(appSettings.Read(settingsFile()), 0);
    create();
    // The first slider went with DestroyForms(), so the old pointer must not be used again.
    mic = child<QSlider>(frmMain, "trbarSoftvolMic");
    EXPECT_EQ(mic->value(), mic->maximum());
}

// The place of a maximised window is not worth keeping: 31, 32 must survive for the next start in
// normal size.
TEST_F(ShutdownTest, MaximisedWindowKeepsThePreviousPosition)
{
    appSettings.frmMain.AppPositionX = 31;
    appSettings.frmMain.AppPositionY = 32;
    appSettings.frmMain.Maximized = true;
    create();
    EXPECT_TRUE(frmMain->isMaximized());
    frmMain->Finalize();
    const Settings s = written();
    EXPECT_TRUE(s.frmMain.Maximized);
    EXPECT_EQ(s.frmMain.AppPositionX, 31);
    EXPECT_EQ(s.frmMain.AppPositionY, 32);
}

// Each run starts from the file the previous one wrote, so even a shift of one frame width per
// save would show by the second or third run.
TEST_F(ShutdownTest, PositionDoesNotDriftOverRuns)
{
    appSettings.frmMain.AppPositionX = 200;
    appSettings.frmMain.AppPositionY = 150;
    for (int run = 0; run < 3; run++) {
        create();
        frmMain->show();
        frmMain->Finalize();
        DestroyForms();
        appSettings = Settings();
        ASSERT_EQ(appSettings.Read(settingsFile()), 0);
        EXPECT_EQ(appSettings.frmMain.AppPositionX, 200) << "run " << run;
        EXPECT_EQ(appSettings.frmMain.AppPositionY, 150) << "run " << run;
    }
}

TEST_F(ShutdownTest, ExitActionFinalisesTerminatesAndClosesTheWindow)
{
    create();
    frmMain->show();
    // Goes through the action, which also covers its connection to the exit code.
    child<QAction>(frmMain, "actExit")->trigger();
    EXPECT_TRUE(frmMain->Finalized());
    EXPECT_TRUE(Application::Terminated());
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_TRUE(settingsWritten());
    EXPECT_EQ(count("Finalizing...\n"), 1);
}

struct CloseCase
{
    bool xBtnMinimize;
    // Also the expected answer for whether the file is written and the program terminated: the
    // three go together.
    bool finalises;
};

// Takes WithParamInterface and not TestWithParam, since ShutdownTest already brings the gtest base
// class and a second one would make it ambiguous.
class CloseBoxTest : public ShutdownTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseBoxTest, CloseBoxFinalisesUnlessItMinimises)
{
    appSettings.frmMain.XBtnMinimize = GetParam().xBtnMinimize;
    create();
    frmMain->show();
    frmMain->close();
    EXPECT_EQ(frmMain->Finalized(), GetParam().finalises);
    EXPECT_EQ(settingsWritten(), GetParam().finalises);
    EXPECT_EQ(Application::Terminated(), GetParam().finalises);
    // Without a tray (offscreen) a minimising close box leaves the window up.
    if (GetParam().xBtnMinimize) {
        EXPECT_TRUE(frmMain->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Both, CloseBoxTest,
                         ::testing::Values(CloseCase{false, true}, CloseCase{true, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             // Names the cases by the setting, as in
                             // Both/CloseBoxTest.CloseBoxFinalisesUnlessItMinimises/Closes. The
                             // names must differ within the suite.
                             return std::string(info.param.xBtnMinimize ? "Minimises" : "Closes");
                         });

// XBtnMinimize holds back a close by the user, but not the close that belongs to exiting.
TEST_F(ShutdownTest, MinimisingCloseBoxStillClosesWhenTheProgramEnds)
{
    appSettings.frmMain.XBtnMinimize = true;
    create();
    frmMain->show();
    frmMain->actExitExecute();
    EXPECT_TRUE(frmMain->Finalized());
    EXPECT_FALSE(frmMain->isVisible());
}

TEST_F(ShutdownTest, EndOfSessionFinalisesWithoutEndingTheProgram)
{
    create();
    frmMain->OnEndSession();
    EXPECT_TRUE(frmMain->Finalized());
    EXPECT_TRUE(settingsWritten());
    EXPECT_FALSE(Application::Terminated());
    // A repeated notice must find the work done: the log count stays at 1.
    frmMain->OnEndSession();
    EXPECT_EQ(count("Finalizing...\n"), 1);
}

} // namespace
