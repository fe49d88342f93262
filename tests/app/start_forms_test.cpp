#include <QPlainTextEdit>
#include <QTimer>

#include "app/FormLog.h"
#include "app/Startup.h"
#include "contacts/ui/FormContactPopup.h"
#include "tests/app/MainWindowFixture.h"

namespace {

class StartFormsTest : public MainWindowTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StartFormsTest, MainWindowShowsUnlessItStartsInTheTray)
{
    const bool inTray = GetParam();
    appSettings.frmMain.StartMinimizedToTray = inTray;
    appSettings.frmContactPopup = {false, false, 15, 25, 350, 120};
    StartForms(true);
    EXPECT_EQ(frmMain->isVisible(), !inTray);
    // The engine still starts from the timer.
    EXPECT_TRUE(frmMain->tmrStartup->isActive());
    EXPECT_EQ(frmContactPopup->pos(), QPoint(15, 25));
    EXPECT_EQ(frmContactPopup->size(), QSize(350, 120));
    EXPECT_FALSE(frmContactPopup->isVisible());

    // The log window is attached and got the start lines.
    frmLog->tmrUpdateTimer();
    const std::string shown = frmLog->findChild<QPlainTextEdit*>("redMain")->toPlainText().toStdString();
    EXPECT_NE(shown.find("===================\nApplication started\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Main config file: " + Paths::GetConfig()), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(ShownOrInTray, StartFormsTest, ::testing::Bool());

TEST_F(MainWindowTest, SettingsThatMayNotBeWrittenSurviveFinalize)
{
    ASSERT_TRUE(WriteFileBytes(Paths::GetConfig(), "{ not json"));
    StartForms(false);
    frmMain->Finalize();
    EXPECT_EQ(ReadFileBytes(Paths::GetConfig()), "{ not json");
}

} // namespace
