// The main window's "Troubleshooting" menu item on the program's own forms:
// the window for findings, the box when there are none.

#include "settings_ui/FormTroubleshooting.h"
#include "settings_ui/Troubleshooting.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/NamedChild.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <cstring>

namespace {

class TroubleshootingMenuTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The window comes first and the settings change after it: the menu item judges
        // appSettings as they are when it is triggered.
        create();
        // Nothing to report: registering account, a local port, no device lists.
        UaConf::Account& a = appSettings.uaConf.accounts.at(0);
        a.reg_expires = 600;
        appSettings.uaConf.localAddress = "0.0.0.0:5060";
        // The name and its terminating zero must fit into mod, as strcpy checks no length.
        strcpy(appSettings.uaConf.audioCfgSrc.mod, "nullaudio");
        strcpy(appSettings.uaConf.audioCfgPlay.mod, "nullaudio");
    }
};

TEST_F(TroubleshootingMenuTest, NoFindingsSayNoIssues)
{
    child<QAction>(frmMain, "miTroubleshooting")->trigger();
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("No issues detected", dialogs.boxes[0].text);
    EXPECT_EQ(frmMain->windowTitle().toStdString(), dialogs.boxes[0].caption);
    EXPECT_EQ(Dialogs::Icon::Information, dialogs.boxes[0].icon);
}

TEST_F(TroubleshootingMenuTest, FindingsOpenTheWindow)
{
    ASSERT_NE(nullptr, frmTroubleshooting.get());
    // The only departure from the clean settings of SetUp(), so exactly one finding may come of
    // it, the one with index 9.
    appSettings.uaConf.accounts.at(0).reg_expires = 0;
    bool shown = false;
    // Queued before the trigger, because the modal window holds trigger() until it is closed. The
    // callback runs in that window's loop, and accept() lets the test go on.
    QTimer::singleShot(0, frmTroubleshooting.get(), [&] {
        shown = QApplication::activeModalWidget() == frmTroubleshooting;
        frmTroubleshooting->accept();
    });
    child<QAction>(frmMain, "miTroubleshooting")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(1u, Troubleshooting::GetItems().size());
    EXPECT_EQ(9, Troubleshooting::GetItems()[0].index);
}

} // namespace
