#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

TEST(Screen, OverrideWinsUntilCleared)
{
    Screen::SetPrimarySizeOverride({640, 480});
    EXPECT_EQ(Screen::GetPrimarySize().width, 640);
    EXPECT_EQ(Screen::GetPrimarySize().height, 480);
    Screen::ClearPrimarySizeOverride();

    // The test main runs a QApplication, so the real primary screen answers.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Screen::GetPrimarySize().width, screen->size().width());
    EXPECT_EQ(Screen::GetPrimarySize().height, screen->size().height());
}

} // namespace
