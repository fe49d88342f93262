// What the tray icon hands to the desktop's tray as its tooltip: tray hosts
// take a text that looks like markup for rich text, so such a hint goes out
// as markup that shows it unchanged. Qt's own rich-text engine reads it back.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextDocument>

#include "app/FormTrayNotifier.h"
#include "app/TrayIcon.h"
#include "tests/app/MainWindowFixture.h"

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

TEST_F(TrayTest, NotifierIsATopLevelWindowOnTopThatTakesNoFocus)
{
    create();
    frmMain->ShowTrayNotifier("Front desk", "100", true);
    ASSERT_NE(frmTrayNotifier, nullptr);
    const Qt::WindowFlags flags = frmTrayNotifier->windowFlags();
    // A window of its own (a tool window would have no taskbar entry).
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(frmTrayNotifier->isVisible());
    EXPECT_FALSE(frmTrayNotifier->isActiveWindow());
}

} // namespace
