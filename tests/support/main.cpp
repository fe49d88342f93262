#include "platform/Screen.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every GUI test program owns one QApplication, so widget tests can build
// windows (the tests run with QT_QPA_PLATFORM=offscreen), and asks its
// screen as the program does.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Screen::UseQtScreen();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
