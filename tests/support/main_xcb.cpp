#include "platform/Screen.h"
#include "tests/support/Xvfb.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

// The main of the test programs that look at windows as an X server draws
// them (tests named *_xcb): the QApplication runs on the xcb platform on an
// X server of the program's own, with the fonts installed, on a desktop-sized
// screen. Listing the tests draws nothing and needs no server.
int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; i++)
        listing = listing || strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    std::unique_ptr<Xvfb> server;
    if (listing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        server = std::make_unique<Xvfb>("1920x1200x24");
        if (server->Display().empty()) {
            fprintf(stderr, "no X server for the test: %s\n", server->Error().c_str());
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int rc;
    {
        QApplication app(argc, argv);
        Screen::UseQtScreen();
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
