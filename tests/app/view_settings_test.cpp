// The main window's view settings on the real window: the speed-dial
// columns and width, the panel alone, kiosk mode on and off, and the volume
// sliders' hints and commands.

#include "buttons/ui/FormButtonContainer.h"
#include "engine/queues/Command.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/MainWindowFixture.h"

#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {

class ViewSettingsTest : public MainWindowTest
{
  protected:
    void TearDown() override
    {
        // Takes out the commands this test left in the queue, so that the next one does not count
        // them.
        drain();
        MainWindowTest::TearDown();
    }
    // Counts the containers 1 to 12. isVisibleTo() asks whether a container would show if frmMain
    // did, so the count also holds while the window itself is not shown.
    int visibleColumns() const
    {
        int n = 0;
        for (int i = 1; i <= 12; i++)
            n += buttonContainers(frmMain)[i]->isVisibleTo(frmMain) ? 1 : 0;
        return n;
    }
    // The panel's expected width: a fixed 4 pixels plus the containers 1 to n, so n = 5 adds up
    // the first five. n must stay within 1 to 12.
    int columnsWidth(int n) const
    {
        int w = 4;
        for (int i = 1; i <= n; i++)
            w += buttonContainers(frmMain)[i]->width();
        return w;
    }
};

TEST_F(ViewSettingsTest, SpeedDialSizeGivesTheVisibleColumnsAndTheWidth)
{
    create();
    // The setting counts from zero: 0 gives one column, 4 gives five and 11 gives all twelve.
    for (int size : {0, 4, 11}) {
        appSettings.frmMain.SpeedDialSize = size;
        frmMain->ShowSpeedDialPanel(true);
        EXPECT_EQ(visibleColumns(), size + 1) << size;
        EXPECT_EQ(child<QWidget>(frmMain, "pnlSpeedDial")->width(), columnsWidth(size + 1)) << size;
        EXPECT_TRUE(child<QWidget>(frmMain, "pnlSpeedDial")->isVisibleTo(frmMain));
        EXPECT_EQ(frmMain->width(), child<QWidget>(frmMain, "pnlMain")->width() +
                                        child<QWidget>(frmMain, "pnlSpeedDial")->width());
    }
}

TEST_F(ViewSettingsTest, SpeedDialOnlyStandsAtSixWithoutTheDialPad)
{
    create();
    // With the dial pad gone, the panel starts at x = 6 and the window is wider than it by just
    // those 6 pixels.
    appSettings.frmMain.SpeedDialOnly = true;
    frmMain->ShowSpeedDialPanel(true);
    EXPECT_FALSE(child<QWidget>(frmMain, "pnlMain")->isVisibleTo(frmMain));
    EXPECT_EQ(child<QWidget>(frmMain, "pnlSpeedDial")->x(), 6);
    EXPECT_EQ(frmMain->width(), child<QWidget>(frmMain, "pnlSpeedDial")->width() + 6);
}

TEST_F(ViewSettingsTest, TogglingShowsTheStateOnTheButton)
{
    create();
    frmMain->show();
    appSettings.frmMain.SpeedDialVisible = false;
    frmMain->ShowSpeedDialPanel(false);
    // The width without the panel is the base for both clicks: the first must add exactly the
    // panel's width, the second must bring this value back.
    const int narrow = frmMain->width();
    QTest::mouseClick(child<QToolButton>(frmMain, "btnSpeedDialPanel"), Qt::LeftButton);
    EXPECT_TRUE(appSettings.frmMain.SpeedDialVisible);
    EXPECT_TRUE(child<QWidget>(frmMain, "pnlSpeedDial")->isVisible());
    EXPECT_EQ(frmMain->width(), narrow + child<QWidget>(frmMain, "pnlSpeedDial")->width());
    QTest::mouseClick(child<QToolButton>(frmMain, "btnSpeedDialPanel"), Qt::LeftButton);
    EXPECT_FALSE(appSettings.frmMain.SpeedDialVisible);
    EXPECT_FALSE(child<QWidget>(frmMain, "pnlSpeedDial")->isVisible());
    EXPECT_EQ(frmMain->width(), narrow);
}

TEST_F(ViewSettingsTest, KioskKeepsTheWidthAndLeavingItShowsThePanel)
{
    create();
    frmMain->show();
    appSettings.frmMain.KioskMode = true;
    frmMain->SetKioskMode(true);
    EXPECT_FALSE(child<WrappingMenuBar>(frmMain, "MainMenu")->isVisible());
    EXPECT_FALSE(child<QStatusBar>(frmMain, "StatusBar")->isVisible());
    EXPECT_TRUE(frmMain->windowFlags().testFlag(Qt::FramelessWindowHint));
    const int width = frmMain->width();
    // Updating the panel in kiosk mode must not resize the window.
    frmMain->ShowSpeedDialPanel(false);
    EXPECT_EQ(frmMain->width(), width);

    appSettings.frmMain.KioskMode = false;
    // Cleared before kiosk mode ends, so the panel that shows afterwards cannot come from this
    // setting. HideStatusBar works the other way round: it still applies, so the menu returns but
    // the status bar does not.
    appSettings.frmMain.SpeedDialVisible = false;
    appSettings.frmMain.HideStatusBar = true;
    frmMain->SetKioskMode(false);
    EXPECT_TRUE(child<QWidget>(frmMain, "pnlSpeedDial")->isVisible());
    EXPECT_TRUE(child<WrappingMenuBar>(frmMain, "MainMenu")->isVisible());
    EXPECT_FALSE(child<QStatusBar>(frmMain, "StatusBar")->isVisible());
    EXPECT_FALSE(frmMain->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(ViewSettingsTest, SlidersHintTheirPercentAndPushTheirValue)
{
    create();
    // Empties the queue of whatever came before, so that each round below finds just its own two
    // commands.
    drain();
    struct Case
    {
        int value;
        const char* hint;
    };
    // The hint is value * 100 / 128 with the fraction cut off: 512 gives 400, 10 gives 7.8 and
    // shows 7, 200 gives 156.25 and shows 156. Neighbouring cases need different values, since a
    // Qt slider signals only a change.
    for (const Case& c : {Case{512, "400%"}, Case{10, "7%"}, Case{200, "156%"}}) {
        child<QSlider>(frmMain, "trbarSoftvolMic")->setValue(c.value);
        EXPECT_EQ(child<QSlider>(frmMain, "trbarSoftvolMic")->toolTip().toStdString(), c.hint);
        child<QSlider>(frmMain, "trbarSoftvolSpeaker")->setValue(c.value);
        EXPECT_EQ(child<QSlider>(frmMain, "trbarSoftvolSpeaker")->toolTip().toStdString(), c.hint);
        // The order follows the calls above: microphone (TX) first, then speaker (RX). The
        // commands carry the raw slider value, not the percentage.
        const std::vector<Command> cmds = drain();
        ASSERT_EQ(cmds.size(), 2u);
        EXPECT_EQ(cmds[0].type, Command::SET_SOFTVOL_TX);
        EXPECT_EQ(cmds[0].softvolValue, c.value);
        EXPECT_EQ(cmds[1].type, Command::SET_SOFTVOL_RX);
        EXPECT_EQ(cmds[1].softvolValue, c.value);
    }
    // Both sliders still stand at 200 from the last case, so each reset is a real change and
    // pushes a command. 128 is the neutral value, shown as 100%.
    frmMain->btnResetMicVolumeClick();
    frmMain->btnResetSpeakerVolumeClick();
    EXPECT_EQ(child<QSlider>(frmMain, "trbarSoftvolMic")->value(), 128);
    EXPECT_EQ(child<QSlider>(frmMain, "trbarSoftvolSpeaker")->toolTip().toStdString(), "100%");
    const std::vector<Command> cmds = drain();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[1].softvolValue, 128);
}

} // namespace
