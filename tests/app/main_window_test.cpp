/*
 * Builds the main window from appSettings without a SIP peer and checks its controls, timers,
 * layout and status line. Settings are changed before create(), because the window takes them over
 * while it is built; a test that needs a second set calls DestroyForms() and creates it again.
 * Controls are reached by object name, mostly through child<T>(), which fails the test and throws
 * when the name or the type does not match. File and message boxes are answered by the fixture's
 * fake dialogs, which record each request for the test to inspect.
 */
#include "config/Branding.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/MainWindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest-spi.h>

namespace {

// The caption a control shows, whatever its kind.
std::string captionOf(QObject* o)
{
    // qobject_cast gives null for an object of another class, so each test falls through to the
    // next. The classes tried do not derive from one another, so their order does not matter.
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text().toStdString();
    if (auto* m = qobject_cast<QMenu*>(o))
        return m->title().toStdString();
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text().toStdString();
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text().toStdString();
    // Some rows expect an empty caption. A distinct text here keeps an object of an unhandled kind
    // from passing as one of those.
    return "<no caption>";
}

TEST_F(MainWindowTest, ControlsCarryTheirNamesAndCaptions)
{
    create();
    // The captions are UTF-8, so letters outside ASCII are written as bytes: \xC3\xA7 and \xC3\xA3
    // are the two accented letters in the caption of miSettings.
    const std::pair<const char*, const char*> rows[] = {
        {"btnMakeCall", "Chamar/Atender"},
        {"btnHangup", "Gancho"},
        {"btnDial1", "1"},
        {"btnDial5", "5"},
        {"btnDial9", "9"},
        {"btnDialStar", "*"},
        {"btnDial0", "0"},
        {"btnDialHash", "#"},
        {"lbl2ndPartyDesc", ""},
        {"lbl2ndParty", ""},
        {"lblCallState", ""},
        {"edTransfer", "Transfer to ... [Enter]"},
        {"miFile", "Programa"},
        {"miMinimizeTray", "Minim. para o tray"},
        {"miExit", "Sair"},
        {"miView", "ver"},
        {"miSettings", "configura\xC3\xA7\xC3\xA3o"},
        {"miCommonSettings", "config. de conta"},
        {"miSettingsPatch", "Patch / update settings with JSON"},
        {"ImportcontactsfromCSVfile1", "Import contacts from CSV file"},
        {"miClearCallsHistory", "Clear calls history"},
        {"miTools", "Ferramentas"},
        {"miScripting", "Script window"},
        {"miMessages", "Messages"},
        {"miHelp", "Ajuda"},
        {"miTroubleshooting", "Troubleshooting"},
        {"miAbout", "Sobre"},
        {"actShowAbout", "About"},
        {"actShowSettings", "Settings"},
        {"actShowLog", "Log"},
        {"actExit", "Exit"},
        {"actContactsCsvImport", "Import contacts from CSV file"},
        {"miTrayExit", "Exit"},
    };
    for (auto [name, caption] : rows) {
        // Searched as plain QObject because the rows mix widgets, menus and actions, which share
        // no closer base class.
        QObject* o = frmMain->findChild<QObject*>(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(captionOf(o), caption) << name;
    }
    for (const char* name :
         {"StatusBar", "pnlMain", "cbCallURI", "btnBackspace", "pcMain", "tsDialpad", "tsContacts",
          "tsHistory", "imgDialpadBackground", "trbarSoftvolMic", "trbarSoftvolSpeaker",
          "btnResetMicVolume", "btnResetSpeakerVolume", "pnlButtonsBasic", "pnlSpeedDial",
          "MainMenu", "miViewLog", "popupTray", "imgListIcons"})
        EXPECT_NE(frmMain->findChild<QObject*>(name), nullptr) << name;

    QTabWidget* pages = child<QTabWidget>(frmMain, "pcMain");
    // indexOf() gives -1 for a widget that is not a page, and tabText(-1) is empty, so a page
    // placed elsewhere fails the comparison.
    auto tabOf = [pages](const char* page) {
        return pages->tabText(pages->indexOf(child<QWidget>(frmMain, page))).toStdString();
    };
    EXPECT_EQ(pages->count(), 3);
    EXPECT_EQ(tabOf("tsDialpad"), "Teclado");
    EXPECT_EQ(tabOf("tsContacts"), "Contatos");
    EXPECT_EQ(tabOf("tsHistory"), "Hist\xC3\xB3rico");
    EXPECT_EQ(child<QToolButton>(frmMain, "btnResetMicVolume")->toolTip().toStdString(),
              "Reset audio input volume");
    EXPECT_EQ(child<QToolButton>(frmMain, "btnResetSpeakerVolume")->toolTip().toStdString(),
              "Reset audio output volume");
    EXPECT_TRUE(child<QComboBox>(frmMain, "cbCallURI")->isEditable());
    EXPECT_TRUE(child<QComboBox>(frmMain, "cbCallURI")->font().bold());
    EXPECT_EQ(child<QComboBox>(frmMain, "cbCallURI")->font().pixelSize(), 16);
    // The settings menu waits for the engine's start report.
    EXPECT_FALSE(child<QMenu>(frmMain, "miSettings")->menuAction()->isEnabled());
    // The CSV import asks for its file with this title and filter (the
    // fake answers with a cancel).
    child<QAction>(frmMain, "actContactsCsvImport")->trigger();
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].title, "Open CSV file");
    EXPECT_EQ(dialogs.openRequests[0].filter, "CSV files (*.csv)|*.csv|All files (*.*)|*.*");
    // Both sliders must allow the same volume range, 10 to 512. The lower end is not 0, so a
    // slider cannot be pulled down to silence.
    for (QSlider* s : {child<QSlider>(frmMain, "trbarSoftvolMic"),
                       child<QSlider>(frmMain, "trbarSoftvolSpeaker")}) {
        EXPECT_EQ(s->orientation(), Qt::Vertical);
        EXPECT_EQ(s->minimum(), 10);
        EXPECT_EQ(s->maximum(), 512);
        EXPECT_EQ(s->tickInterval(), 20);
    }
}

// Looks a control up the way the tests do; true when the lookup threw.
template <class T> bool lookupThrows(const char* name)
{
    // Catches only the exception type that a failed lookup throws; any other one leaves the
    // function and fails the test by itself.
    try {
        child<T>(frmMain, name);
    } catch (const std::runtime_error&) {
        return true;
    }
    return false;
}

// Tests find the controls by name: a name no control carries, or one that
// names a control of another kind, fails the test and stops it instead of
// letting it look at nothing.
TEST_F(MainWindowTest, AControlLookedUpByAWrongNameOrKindFailsTheTest)
{
    create();
    static bool threw;
    // A static keeps its value, so it is reset before each check; otherwise the true from the
    // first lookup would hide a second one that did not throw.
    threw = false;
    // The macro catches the failure that child<T>() records and requires exactly one with this
    // text. The thrown exception is checked apart, through threw.
    EXPECT_NONFATAL_FAILURE(threw = lookupThrows<QLabel>("lblNoSuchControl"),
                            "expected one child named lblNoSuchControl");
    EXPECT_TRUE(threw);
    threw = false;
    // A label of this name exists, so it is the type alone that makes the lookup fail. The last
    // check finds the same name as a QLabel and must not throw.
    EXPECT_NONFATAL_FAILURE(threw = lookupThrows<QSlider>("lblCallState"),
                            "expected one child named lblCallState");
    EXPECT_TRUE(threw);
    EXPECT_FALSE(lookupThrows<QLabel>("lblCallState"));
}

TEST_F(MainWindowTest, MenuItemsRunTheirActions)
{
    create();
    int exits = 0;
    // Cuts the action off from the main window first, so that triggering it only counts and does
    // not start the real exit.
    QObject::disconnect(child<QAction>(frmMain, "actExit"), nullptr, frmMain, nullptr);
    QObject::connect(child<QAction>(frmMain, "actExit"), &QAction::triggered, [&] { exits++; });
    child<QAction>(frmMain, "miExit")->trigger();
    child<QAction>(frmMain, "miTrayExit")->trigger();
    // Both menu items have to pass through actExit: one trigger each gives 2.
    EXPECT_EQ(exits, 2);
}

TEST_F(MainWindowTest, TimersHaveTheirIntervalsAndOnlyThePollRunsAtFirst)
{
    create();
    struct Row
    {
        const char* name;
        int interval;
    };
    const Row rows[] = {{"tmrStartup", 1000},       {"tmrCallbackPoll", 10}, {"tmrBackspace", 166},
                        {"tmrAntirepeat", 1000},    {"tmrScript", 1000},     {"tmrScript2", 1000},
                        {"tmrClearCallState", 8000}};
    for (const Row& r : rows) {
        auto* t = frmMain->findChild<QTimer*>(r.name);
        ASSERT_NE(t, nullptr) << r.name;
        EXPECT_EQ(t->interval(), r.interval) << r.name;
        // The callback poll is left out of the idle check, being the one timer that may already
        // run right after creation.
        if (std::string(r.name) != "tmrCallbackPoll") {
            EXPECT_FALSE(t->isActive()) << r.name;
        }
    }
    // Checked apart from the table because no interval is expected of it here, only that it exists
    // and is idle.
    ASSERT_NE(frmMain->findChild<QTimer*>("tmrAutoAnswer"), nullptr);
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrAutoAnswer")->isActive());
}

TEST_F(MainWindowTest, CaptionIsTheApplicationNameOrTheCustomOne)
{
    create();
    EXPECT_EQ(frmMain->windowTitle().toStdString(), Branding::appName);
    // The caption is set while the form is built, so the changed settings need a new window to
    // show.
    DestroyForms();
    appSettings.frmMain.UseCustomCaption = true;
    appSettings.frmMain.CustomCaption = "Front desk";
    create();
    EXPECT_EQ(frmMain->windowTitle().toStdString(), "Front desk");
}

TEST_F(MainWindowTest, FormCreateLaysOutFromTheSettings)
{
    Settings::_frmMain& m = appSettings.frmMain;
    // The height is scaled and the position is not: 400 at 150 percent gives 600, while 70 and 90
    // remain as they are.
    appSettings.gui.scalingPct = 150;
    m.AppHeight = 400;
    m.AppPositionX = 70;
    m.AppPositionY = 90;
    m.AlwaysOnTop = true;
    m.HideSpeedDialToggleButton = true;
    m.HideView = true;
    m.HideHelp = true;
    // tx belongs to the microphone slider and rx to the speaker slider. The two values differ, so
    // swapped sliders would be noticed, and both lie within 10 to 512, so neither is clamped.
    appSettings.uaConf.audioSoftVol.tx = 300;
    appSettings.uaConf.audioSoftVol.rx = 40;
    create();
    EXPECT_DOUBLE_EQ(frmMain->Scale(), 1.5);
    EXPECT_EQ(frmMain->height(), 600);
    EXPECT_EQ(frmMain->pos(), QPoint(70, 90));
    EXPECT_TRUE(frmMain->windowFlags() & Qt::WindowStaysOnTopHint);
    // The window is not shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the button would appear if the window did.
    EXPECT_FALSE(child<QToolButton>(frmMain, "btnSpeedDialPanel")->isVisibleTo(frmMain));
    // Whether a menu is offered in the bar depends on its menuAction(); the visibility of the
    // QMenu itself only says whether it is popped up.
    EXPECT_FALSE(child<QMenu>(frmMain, "miView")->menuAction()->isVisible());
    EXPECT_FALSE(child<QMenu>(frmMain, "miHelp")->menuAction()->isVisible());
    EXPECT_TRUE(child<QMenu>(frmMain, "miSettings")->menuAction()->isVisible());
    EXPECT_TRUE(child<QMenu>(frmMain, "miTools")->menuAction()->isVisible());
    // The top of a slider is the loudest: Qt's value is the volume itself.
    EXPECT_EQ(child<QSlider>(frmMain, "trbarSoftvolMic")->value(), 300);
    EXPECT_EQ(child<QSlider>(frmMain, "trbarSoftvolSpeaker")->value(), 40);
    EXPECT_FALSE(frmMain->isMaximized());
}

TEST_F(MainWindowTest, SpeedDialToggleShowsThePanelState)
{
    // The panel starts hidden, so the call to ShowSpeedDialPanel(true) below has a change to make,
    // in the panel and in the button's arrows.
    appSettings.frmMain.SpeedDialVisible = false;
    create();
    EXPECT_FALSE(child<QWidget>(frmMain, "pnlSpeedDial")->isVisibleTo(frmMain));
    EXPECT_EQ(child<QToolButton>(frmMain, "btnSpeedDialPanel")->text().toStdString(), ">>");
    frmMain->ShowSpeedDialPanel(true);
    EXPECT_TRUE(child<QWidget>(frmMain, "pnlSpeedDial")->isVisibleTo(frmMain));
    EXPECT_EQ(child<QToolButton>(frmMain, "btnSpeedDialPanel")->text().toStdString(), "<<");
}

TEST_F(MainWindowTest, StatusTextSetsAndClearsTheStatusBar)
{
    create();
    SetStatusText("Initializing...");
    EXPECT_EQ(statusText().toStdString(), "Initializing...");
    // An empty text clears the line; it does not leave the previous one standing.
    SetStatusText("");
    EXPECT_TRUE(statusText().isEmpty());
}

// Hovering or opening a menu must not wipe the status line: items without a
// status tip send an empty one, which QMainWindow would show there.
TEST_F(MainWindowTest, MenusLeaveTheStatusTextAsItWas)
{
    create();
    frmMain->show();
    SetStatusText("Registered");
    for (const char* name : {"miFile", "miView", "miTools", "miHelp"}) {
        QMenu* menu = child<QMenu>(frmMain, name);
        menu->popup(frmMain->mapToGlobal(QPoint(0, 0)));
        for (QAction* item : menu->actions()) {
            // Stands in for hovering: the item is made active, and showStatusText() then sends the
            // menu the status tip event that a mouse move would cause.
            menu->setActiveAction(item);
            item->showStatusText(menu);
        }
        menu->hide();
        EXPECT_EQ(statusText().toStdString(), "Registered") << menu->title().toStdString();
    }
    QStatusTipEvent tip("");
    // The menu bar is the other way in for an empty tip, so it gets one directly, without a menu
    // being open.
    QApplication::sendEvent(child<WrappingMenuBar>(frmMain, "MainMenu"), &tip);
    EXPECT_EQ(statusText().toStdString(), "Registered");
}

TEST_F(MainWindowTest, TrayNotificationImageThatFailsToLoadIsReported)
{
    // A picture that cannot be loaded must not stop the window from being created; it leads to one
    // message box.
    appSettings.frmMain.TrayNotificationImage = "missing.bmp";
    create();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Failed to load image for tray notification - check configuration");
    // The design-time picture stays.
    EXPECT_EQ(child<ImageList>(frmMain, "imgListIcons")->images.size(), 1u);
}

} // namespace
