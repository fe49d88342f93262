#include "app/FormLog.h"
#include "app/Startup.h"
#include "app/TrayIcon.h"
#include "contacts/ui/FormContactPopup.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/NamedChild.h"

#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <optional>

namespace {

class StartFormsTest : public MainWindowTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StartFormsTest, MainWindowShowsUnlessItStartsInTheTray)
{
    const bool inTray = GetParam();
    // A desktop with a tray to start in.
    TrayIcon::SetAvailable(true);
    struct Reset
    {
        ~Reset() { TrayIcon::SetAvailable(std::nullopt); }
    } const reset;
    appSettings.frmMain.StartMinimizedToTray = inTray;
    appSettings.frmContactPopup = {false, false, 15, 25, 350, 120};
    StartForms(true);
    EXPECT_EQ(frmMain->isVisible(), !inTray);
    // The engine still starts from the timer.
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrStartup")->isActive());
    EXPECT_EQ(frmContactPopup->pos(), QPoint(15, 25));
    EXPECT_EQ(frmContactPopup->size(), QSize(350, 120));
    EXPECT_FALSE(frmContactPopup->isVisible());

    // The log window is attached and got the start lines.
    frmLog->tmrUpdateTimer();
    const std::string shown =
        frmLog->findChild<QPlainTextEdit*>("redMain")->toPlainText().toStdString();
    EXPECT_NE(shown.find("===================\nApplication started\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Main config file: " + Paths::GetConfig()), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(ShownOrInTray, StartFormsTest, ::testing::Bool());

// Where no tray exists (the offscreen platform has none) nothing could
// bring a window up that started in it: it shows.
TEST_F(MainWindowTest, WithoutATrayTheWindowStartingInTheTrayShows)
{
    ASSERT_FALSE(TrayIcon::Available());
    appSettings.frmMain.StartMinimizedToTray = true;
    StartForms(true);
    EXPECT_TRUE(frmMain->isVisible());
}

// Qt would keep a hint up for ten seconds or more; the program's own
// pause is five.
TEST_F(MainWindowTest, HintsHideAfterTheProgramsPause)
{
    StartForms(true);
    frmMain->show();
    frmMain->activateWindow();
    // Activation hides a hint: it comes first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    QWidget* control = child<QToolButton>(frmMain, "btnResetMicVolume");
    ASSERT_FALSE(control->toolTip().isEmpty());
    const QPoint at = control->rect().center();
    QHelpEvent hint(QEvent::ToolTip, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &hint);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), control->toolTip());
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 8000));
}

TEST_F(MainWindowTest, SettingsThatMayNotBeWrittenSurviveFinalize)
{
    ASSERT_TRUE(WriteFileBytes(Paths::GetConfig(), "{ not json"));
    StartForms(false);
    frmMain->Finalize();
    EXPECT_EQ(ReadFileBytes(Paths::GetConfig()), "{ not json");
}

} // namespace
