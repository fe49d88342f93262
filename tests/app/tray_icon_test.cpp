// What the tray icon hands to the desktop's tray as its tooltip: tray hosts
// take a text that looks like markup for rich text, so such a hint goes out
// as markup that shows it unchanged. Qt's own rich-text engine reads it back.
#include "app/FormTrayNotifier.h"
#include "app/TrayIcon.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/NamedChild.h"

#include <QAction>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <optional>

namespace {

QString asShown(const QString& tip)
{
    QTextDocument doc;
    if (Qt::mightBeRichText(tip))
        doc.setHtml(tip);
    else
        doc.setPlainText(tip);
    return doc.toPlainText();
}

TEST(TrayToolTip, PeersTextsShowAsTheyCame)
{
    const char* const hints[] = {
        "Registered 8713@127.0.0.1",
        "<b>x</b>",
        "Error registering 8713@127.0.0.1 (403 <i>Forbidden</i>)",
        "Registered\r\n<img src=\"/etc/passwd\">&amp;",
        "a < b & c > d",
    };
    for (const char* hint : hints) {
        const QString tip = TrayIcon::ShownToolTip(hint);
        EXPECT_EQ(asShown(tip).toStdString(), QString(hint).remove('\r').toStdString()) << hint;
        // A text without markup goes out as it is.
        if (!Qt::mightBeRichText(hint)) {
            EXPECT_EQ(tip, QString(hint));
        }
    }
}

using TrayTest = MainWindowTest;

// The offscreen platform has no tray: a click shows the window, but
// nothing hides it, or there would be no way back to it.
TEST_F(TrayTest, LeftClickShowsTheWindowAndWithoutATrayNeverHidesIt)
{
    ASSERT_FALSE(TrayIcon::Available());
    create();
    ASSERT_FALSE(frmMain->isVisible());
    frmMain->Tray()->LeftClick();
    EXPECT_TRUE(frmMain->isVisible());
    frmMain->Tray()->LeftClick();
    EXPECT_TRUE(frmMain->isVisible());
}

TEST_F(TrayTest, NotifierIsAToolWindowOnTopThatTakesNoFocus)
{
    create();
    frmMain->ShowTrayNotifier("Front desk", "100", true);
    ASSERT_NE(frmTrayNotifier.get(), nullptr);
    const Qt::WindowFlags flags = frmTrayNotifier->windowFlags();
    // A tool window of its own: no parent, so hiding the main window
    // leaves it up.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(frmTrayNotifier->parentWidget(), nullptr);
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(frmTrayNotifier->isVisible());
    EXPECT_FALSE(frmTrayNotifier->isActiveWindow());
}

// A desktop with a tray, as the tray icon is told.
class WithTrayTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        TrayIcon::SetAvailable(true);
        create();
        frmMain->show();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        TrayIcon::SetAvailable(std::nullopt);
    }
};

TEST_F(TrayTest, MinimiseToTrayKeepsTheWindowWithoutATray)
{
    create();
    frmMain->show();
    child<QAction>(frmMain, "miMinimizeTray")->trigger();
    EXPECT_TRUE(frmMain->isVisible());
}

TEST_F(WithTrayTest, MinimiseToTrayHidesTheWindowAndTheTrayBringsItBack)
{
    frmMain->ShowTrayNotifier("Front desk", "100", true);
    child<QAction>(frmMain, "miMinimizeTray")->trigger();
    EXPECT_FALSE(frmMain->isVisible());
    // The notifier stays up.
    EXPECT_TRUE(frmTrayNotifier->isVisible());
    frmMain->Tray()->LeftClick();
    EXPECT_TRUE(frmMain->isVisible());
}

// The window is its own taskbar entry: brought back without one, it comes
// as a tool window, and as a window again once the setting is cleared.
TEST_F(WithTrayTest, RestoreWithoutTaskbarButtonFollowsTheSetting)
{
    appSettings.frmMain.AlwaysOnTop = true;
    // A new flag hides the window: shown again.
    frmMain->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    frmMain->show();
    const QString title = frmMain->windowTitle();
    const struct
    {
        bool noTaskbarButton;
        Qt::WindowType type;
    } steps[] = {{true, Qt::Tool}, {true, Qt::Tool}, {false, Qt::Window}};
    for (const auto& step : steps) {
        appSettings.frmMain.NoTaskbarButtonRestore = step.noTaskbarButton;
        frmMain->ToggleVisibility();
        ASSERT_FALSE(frmMain->isVisible());
        frmMain->ToggleVisibility();
        EXPECT_TRUE(frmMain->isVisible());
        EXPECT_EQ(frmMain->windowType(), step.type) << step.noTaskbarButton;
        // Nothing else of the window changes.
        EXPECT_TRUE(frmMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(frmMain->windowTitle(), title);
        EXPECT_EQ(frmMain->parentWidget(), nullptr);
    }
}

} // namespace
