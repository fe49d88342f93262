/*
 * Drives the button panels over a collection that was written to a file and read back, with small
 * painted images and default settings. Updates go to all thirteen panels, and a panel is expected
 * to act on its own ids alone; clicks travel from the button through its panel to a callback that
 * records them. The second fixture adds the editor, runs it modally from the context menu, and
 * compares record, file, lamp state and restart count afterwards. Set-up order matters: settings
 * are reset and the file is read before the panels are built from them.
 */
#include "buttons/ProgrammableButtons.h"
#include "buttons/ui/FormButtonContainer.h"
#include "buttons/ui/FormButtonEdit.h"
#include "buttons/ui/ProgrammableButton.h"
#include "config/Settings.h"
#include "tests/buttons/ButtonImages.h"
#include "tests/buttons/EditorDriver.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Click
{
    int id;
    bool down;
};

// The thirteen panels as the main window builds them, over a collection
// read back from a real buttons file.
class Panels : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // appSettings is global, so a setting changed by one test would reach the next. The reset
        // also has to come before the panels, which take their widths from it.
        appSettings = Settings();
        file = images.dir.file("vorn_buttons.json");
        ProgrammableButtons written;
        for (int id = 0; id < ProgrammableButtons::kButtonCount; id++)
            written.btnConf[id].caption = "b" + std::to_string(id);
        // Ids 20 to 25 sit in the first column (15 to 29), and 30 opens the second. Id 2 is not
        // set here: the tests rely on a new collection having Hold there.
        written.btnConf[20].type = Button::MUTE;
        written.btnConf[21].type = Button::MUTE_RING;
        written.btnConf[22].type = Button::SPEED_DIAL;
        written.btnConf[23].type = Button::MWI;
        written.btnConf[24].type = Button::BLF;
        written.btnConf[24].number = "202";
        written.btnConf[25].type = Button::PRESENCE;
        written.btnConf[25].number = "203";
        written.btnConf[30].type = Button::HOLD;
        written.SetFilename(file);
        ASSERT_EQ(0, written.Write());
        buttons.SetFilename(file);
        ASSERT_EQ(0, buttons.ReadFile(file));

        auto onClick = [this](int id, TProgrammableButton* b) {
            // Recorded before onClickAction runs, so an action that releases the button does not
            // alter the state the click is seen to have produced.
            clicks.push_back({id, b->down});
            if (onClickAction)
                onClickAction(id, b);
        };
        // The last two numbers are the first id and the count. The basic panel takes ids 0 to 7;
        // column k then starts at 15 * k, so column 1 has 15 to 29 and column 12 has 180 to 194.
        // Ids 8 to 14 belong to no panel.
        panels.push_back(
            std::make_unique<TfrmButtonContainer>(&window, buttons, 180, 300, 100, 0, 8, onClick));
        for (int k = 1; k <= 12; k++)
            panels.push_back(std::make_unique<TfrmButtonContainer>(
                &window, buttons, appSettings.frmMain.SpeedDialWidth[k - 1], 0, 100, 15 * k, 15,
                onClick));
        for (auto& p : panels)
            p->restartEngine = [this] { restarts++; };
    }

    // Id 20 gives panel 20 / 15 = 1 and position 20 % 15 = 5. Ids 8 to 14 must not be passed: they
    // would index past the eight buttons of panel 0.
    TProgrammableButton* button(int id) { return panels[id / 15]->Buttons()[id % 15]; }

    // Every button's first and second caption line, in id order.
    std::vector<std::string> captions() const
    {
        std::vector<std::string> out;
        for (const auto& p : panels)
            for (TProgrammableButton* b : p->Buttons())
                out.push_back(b->lblCaption->text().toStdString() + "|" +
                              b->lblCaption2->text().toStdString());
        return out;
    }

    ButtonImages images;
    std::string file;
    ProgrammableButtons buttons;
    QWidget window;
    // Declared after window and buttons so that it is destroyed before them. The panels are
    // children of window; if window went first it would delete them, and the unique_ptrs would
    // delete them again.
    std::vector<std::unique_ptr<TfrmButtonContainer>> panels;
    std::vector<Click> clicks;
    std::function<void(int, TProgrammableButton*)> onClickAction;
    int restarts = 0;
};

TEST_F(Panels, ThirteenPanelsHoldTheirIdsAtIdModFifteen)
{
    ASSERT_EQ(8u, panels[0]->Buttons().size());
    for (int id = 0; id < ProgrammableButtons::kButtonCount; id++) {
        if (id >= 8 && id < 15)
            continue;
        TProgrammableButton* b = button(id);
        EXPECT_EQ("b" + std::to_string(id), b->lblCaption->text().toStdString());
        EXPECT_EQ(id % 15, b->Tag);
    }
    // Width at creation: the panel's less the flow's margins and 2 pixels.
    EXPECT_EQ(180 - 6 - 2, button(3)->width());
    // 105 is the first column's width in the default settings, which leaves 97 for the button;
    // resizing the panel afterwards does not change that.
    EXPECT_EQ(105 - 6 - 2, button(20)->width());
    panels[1]->resize(300, 400);
    EXPECT_EQ(105 - 6 - 2, button(20)->width());
}

TEST_F(Panels, IdsOutsideEveryPanelReachNoButton)
{
    const std::vector<std::string> before = captions();
    // 8, 10 and 14 fall in the gap after the basic panel, -1 is below the first id and 195 is one
    // past the last column's end.
    for (int id : {-1, 8, 10, 14, 195, 1000}) {
        for (auto& p : panels) {
            p->SetCaption(id, "x");
            p->SetCaption2(id, "y");
            p->UpdateDlgInfoState(id, DIALOG_INFO_CONFIRMED, true, DIALOG_INFO_DIR_INITIATOR, "201",
                                  "");
            p->UpdatePresenceState(id, PRESENCE_BUSY, "note");
            p->SetDown(id, true);
        }
    }
    EXPECT_EQ(before, captions());
    for (const auto& p : panels)
        for (TProgrammableButton* b : p->Buttons()) {
            EXPECT_FALSE(b->down);
            EXPECT_EQ(DIALOG_INFO_UNKNOWN, b->dlgInfoState);
        }
}

TEST_F(Panels, UpdatesByIdReachOnlyTheOwningButton)
{
    std::vector<std::string> expected = captions();
    for (auto& p : panels) {
        p->SetCaption(20, "twenty");
        p->UpdateDlgInfoState(20, DIALOG_INFO_EARLY, true, DIALOG_INFO_DIR_RECIPIENT, "201", "");
        p->SetDown(20, true);
    }
    // captions() has no entries for ids 8 to 14, so id 20 is found at index 13.
    const int position = 8 + 5; // the 8 basic buttons, then column 1
    expected[position] = "twenty|<- 201";
    EXPECT_EQ(expected, captions());
    EXPECT_TRUE(button(20)->down);
    EXPECT_EQ(DIALOG_INFO_EARLY, button(20)->dlgInfoState);
    // Button 5 has the same position in panel 0 as button 20 in panel 1. A panel that used id % 15
    // without checking its range would have pressed it.
    EXPECT_FALSE(button(5)->down);

    for (auto& p : panels)
        p->UpdatePresenceState(25, PRESENCE_ONLINE, "in office");
    EXPECT_EQ(PRESENCE_ONLINE, button(25)->presenceState);
    EXPECT_EQ("in office", button(25)->lblCaption2->text().toStdString());
    for (auto& p : panels)
        p->SetImage(26, "early.bmp");
    EXPECT_EQ(QColor(Qt::yellow), ButtonImages::Shown(button(26)->imgIcon));
    EXPECT_EQ(QColor(Qt::gray), ButtonImages::Shown(button(27)->imgIcon));
}

// Hold, Mute and Mute ring latch before the main window acts, which sees
// the new state; simulated clicks (command line, scripts, hot keys) latch
// the same way.
TEST_F(Panels, ToggleTypesLatchBeforeTheCallback)
{
    struct
    {
        int id;
        bool mouse;
        std::vector<bool> seen; // after each of two clicks
    } cases[] = {
        {2, true, {true, false}},   // Hold in the basic panel
        {20, false, {true, false}}, // Mute, simulated
        {21, true, {true, false}},  // Mute ring
        {22, true, {false, false}}, // Speed Dial: never latched
    };
    for (const auto& c : cases) {
        clicks.clear();
        TProgrammableButton* b = button(c.id);
        for (int i = 0; i < 2; i++) {
            if (c.mouse)
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
            else
                panels[c.id / 15]->OnButtonClick(b);
        }
        ASSERT_EQ(2u, clicks.size()) << c.id;
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(c.id, clicks[i].id);
            EXPECT_EQ(c.seen[i], clicks[i].down) << c.id << " click " << i;
        }
    }
}

// The main window puts Hold back up when there is no call, on all panels.
TEST_F(Panels, MainWindowReleasesEveryButtonOfTheType)
{
    onClickAction = [this](int, TProgrammableButton* b) {
        b->SetDown(false);
        for (auto& p : panels)
            p->UpdateBtnState(Button::HOLD, false);
    };
    for (auto& p : panels)
        p->UpdateBtnState(Button::HOLD, true);
    EXPECT_TRUE(button(2)->down);
    EXPECT_TRUE(button(30)->down);
    EXPECT_FALSE(button(22)->down);
    QTest::mouseClick(button(2), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(1u, clicks.size());
    // Button 2 was down, so the click latches it up before the callback. Button 30 was not clicked
    // and comes up through the callback's UpdateBtnState.
    EXPECT_FALSE(clicks[0].down);
    EXPECT_FALSE(button(2)->down);
    EXPECT_FALSE(button(30)->down);
    EXPECT_TRUE(button(30)->raised);
}

TEST_F(Panels, DoubleClickOnHoldTogglesOnce)
{
    TProgrammableButton* hold = button(2);
    const QPoint at(5, 5);
    QTest::mouseClick(hold, Qt::LeftButton, {}, at);
    // A double click arrives as press, release, double-click event, release, and mouseClick has
    // sent the first two. A button that took the double-click event for another press would report
    // a second click and end up raised.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), hold->mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(hold, &dbl);
    QTest::mouseRelease(hold, Qt::LeftButton, {}, at);
    ASSERT_EQ(1u, clicks.size());
    EXPECT_TRUE(hold->down);
}

// Updates by type follow the record's type at the time of the update.
TEST_F(Panels, UpdatesByTypeReadTheCurrentRecord)
{
    // The records change without the panels being told, so a type remembered from creation would
    // send "3 / 4" to button 23 instead of 26.
    buttons.btnConf[23].type = Button::SPEED_DIAL; // was MWI
    buttons.btnConf[26].type = Button::MWI;
    buttons.btnConf[31].type = Button::HOLD;
    for (auto& p : panels) {
        p->UpdateMwiState(3, 4);
        p->UpdateBtnState(Button::HOLD, true);
    }
    EXPECT_EQ("b23", button(23)->lblCaption->text().toStdString());
    EXPECT_EQ("3 / 4", button(26)->lblCaption->text().toStdString());
    EXPECT_EQ(QColor(Qt::yellow), ButtonImages::Shown(button(26)->imgIcon));
    EXPECT_TRUE(button(31)->down);
    EXPECT_TRUE(button(30)->down);
    EXPECT_FALSE(button(29)->down);
}

TEST_F(Panels, EditMenuFollowsTheSettingOnChangeOnly)
{
    for (const auto& p : panels)
        for (TProgrammableButton* b : p->Buttons())
            ASSERT_EQ(p->popupPanel, b->PopupMenu());
    // Unchanged: nothing is touched.
    button(40)->SetPopupMenu(nullptr);
    // Button 40 has just lost its menu by hand. If this call gave it back, the panel would be
    // reassigning menus although the setting is the same.
    for (auto& p : panels)
        p->UpdatePopupMenu();
    EXPECT_EQ(nullptr, button(40)->PopupMenu());

    appSettings.frmMain.SpeedDialPopupMenu = false;
    for (auto& p : panels)
        p->UpdatePopupMenu();
    for (const auto& p : panels)
        for (TProgrammableButton* b : p->Buttons())
            EXPECT_EQ(nullptr, b->PopupMenu());
    appSettings.frmMain.SpeedDialPopupMenu = true;
    for (auto& p : panels)
        p->UpdatePopupMenu();
    EXPECT_EQ(panels[2]->popupPanel, button(40)->PopupMenu());
}

TEST_F(Panels, FlowKeepsTheRecordMarginsBetweenButtons)
{
    buttons.btnConf[16].marginTop = 4;
    buttons.btnConf[15].marginBottom = 6;
    TfrmButtonContainer column(nullptr, buttons, 105, 600, 100, 15, 15, nullptr);
    column.show();
    QCoreApplication::processEvents();
    const auto& b = column.Buttons();
    EXPECT_EQ(0, b[0]->y());
    // The lower margin of record 15 and the upper margin of record 16 add up to a gap of 10,
    // rather than the larger one winning.
    EXPECT_EQ(b[0]->height() + 6 + 4, b[1]->y());
    EXPECT_EQ(b[1]->y() + b[1]->height(), b[2]->y());
    EXPECT_EQ(b[0]->x(), b[1]->x());
}

// ---- the edit flow, through the editor's own controls ----

class Edit : public Panels
{
  protected:
    void SetUp() override
    {
        Panels::SetUp();
        frmButtonEdit = new TfrmButtonEdit(nullptr);
    }
    void TearDown() override
    {
        // The editor goes while the panels and the collection still exist, and the pointer is then
        // cleared so that the next test does not reach a deleted form.
        delete frmButtonEdit.existing();
        frmButtonEdit = nullptr;
    }

    // Opens the editor on the button with that id through the "Edit" menu.
    void editThroughMenu(int id, std::function<void(TfrmButtonEdit&)> act)
    {
        TProgrammableButton* b = button(id);
        // The menu action carries no id, so the panel has to learn which button is meant from this
        // event.
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(b, &ev);
        QMenu* menu = panels[id / 15]->popupPanel;
        ASSERT_TRUE(menu->isVisible());
        // Queued before trigger(), which does not return until the modal editor closes; queued
        // after it, act would come too late. The captured references stay valid for the same
        // reason.
        WhileEditorOpen(frmButtonEdit.get(), [&, act](TfrmButtonEdit& e) {
            caption = e.windowTitle().toStdString();
            act(e);
        });
        panels[id / 15]->miEditSpeedDial->trigger();
        menu->hide();
    }

    std::string caption;
};

TEST_F(Edit, CaptionShowsTheIdWithTwoDigits)
{
    for (int id : {3, 150}) {
        editThroughMenu(id, [](TfrmButtonEdit& e) { e.btnCancel->click(); });
        EXPECT_EQ(id == 3 ? "Edit button #03" : "Edit button #150", caption);
    }
}

TEST_F(Edit, CancelAndEscapeStoreNothing)
{
    const std::string before = ReadFileBytes(file);
    const ButtonConf stored = buttons.btnConf[24];
    editThroughMenu(24, [](TfrmButtonEdit& e) {
        TypeInto(e.edDescription, "changed");
        e.btnCancel->click();
    });
    editThroughMenu(24, [](TfrmButtonEdit& e) {
        TypeInto(e.edDescription, "changed");
        // The key goes to the line edit, which has to pass Escape on to the dialog.
        QTest::keyClick(e.edNumber, Qt::Key_Escape);
    });
    editThroughMenu(24, [](TfrmButtonEdit& e) {
        // Clear followed by Cancel must leave the record too, so Clear may change the editor's
        // controls but not the stored button.
        e.btnClear->click();
        e.btnCancel->click();
    });
    EXPECT_FALSE(frmButtonEdit->isVisible());
    EXPECT_EQ(stored, buttons.btnConf[24]);
    EXPECT_EQ(before, ReadFileBytes(file));
    EXPECT_EQ(0, restarts);
}

struct EditCase
{
    const char* what;
    int id;
    std::function<void(TfrmButtonEdit&)> act;
    bool restart;
    bool lampBackToIdle; // the button was reconfigured
};

TEST_F(Edit, ChangesStoreWriteAndRestartWhenSubscriptionsMayChange)
{
    // The cases run in order over one collection and build on each other: button 22 is first
    // renamed Pizza and then turned into a BLF, and 24 keeps the caption Bob from the second case.
    // The checks after the loop depend on this.
    const std::vector<EditCase> cases = {
        {"apply without change", 24, [](TfrmButtonEdit&) {}, false, false},
        {"BLF caption", 24, [](TfrmButtonEdit& e) { TypeInto(e.edDescription, "Bob"); }, true,
         true},
        {"BLF overrides and in-call action only", 24,
         [](TfrmButtonEdit& e) {
             e.chbBlfOverrideConfirmed->setChecked(true);
             TypeInto(e.edBlfOverrideConfirmed, "*8202");
             Choose(e.cbBlfActionDuringCall, 1);
         },
         false, false},
        {"Speed Dial caption", 22, [](TfrmButtonEdit& e) { TypeInto(e.edDescription, "Pizza"); },
         false, true},
        {"Speed Dial turned BLF", 22,
         [](TfrmButtonEdit& e) {
             // The type's value serves as its index in the list.
             Choose(e.cbType, Button::BLF);
             TypeInto(e.edNumber, "201");
         },
         true, true},
        {"Presence turned Speed Dial", 25,
         [](TfrmButtonEdit& e) { Choose(e.cbType, Button::SPEED_DIAL); }, true, true},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        restarts = 0;
        TProgrammableButton* b = button(c.id);
        // States other than idle, which the button loses when it is reconfigured and keeps when it
        // is not.
        b->SetState(DIALOG_INFO_CONFIRMED, true, DIALOG_INFO_DIR_INITIATOR, "301", "");
        b->SetPresenceState(PRESENCE_BUSY, "");
        // Removed so that a successful read below proves this Apply wrote the file, not SetUp or
        // the case before.
        ASSERT_TRUE(std::remove(file.c_str()) == 0);

        editThroughMenu(c.id, [&](TfrmButtonEdit& e) {
            c.act(e);
            e.btnApply->click();
        });

        EXPECT_EQ(c.restart ? 1 : 0, restarts);
        ProgrammableButtons reread;
        ASSERT_EQ(0, reread.ReadFile(file)) << "the file is written in every case";
        EXPECT_EQ(buttons.btnConf[c.id], reread.btnConf[c.id]);
        EXPECT_EQ(c.lampBackToIdle ? DIALOG_INFO_UNKNOWN : DIALOG_INFO_CONFIRMED, b->dlgInfoState);
        EXPECT_EQ(c.lampBackToIdle ? PRESENCE_UNKNOWN : PRESENCE_BUSY, b->presenceState);
    }
    EXPECT_EQ("Bob", buttons.btnConf[24].caption);
    EXPECT_TRUE(buttons.btnConf[24].blfOverrideConfirmed.active);
    EXPECT_EQ("*8202", buttons.btnConf[24].blfOverrideConfirmed.number);
    EXPECT_EQ(ButtonConf::BLF_IN_CALL_DTMF, buttons.btnConf[24].blfActionDuringCall);
    EXPECT_EQ("Pizza", button(22)->lblCaption->text().toStdString());

    // The engine's list now watches the new BLF button and no presence.
    std::vector<std::pair<std::string, std::vector<int>>> watched;
    // Button 22 brought in 201 when it became a BLF, and 203 is gone because button 25 is now a
    // Speed Dial.
    for (const UaConf::Contact& c : appSettings.uaConf.contacts) {
        EXPECT_TRUE(c.subDialogInfo);
        watched.push_back({c.uri, c.btnIds});
    }
    EXPECT_EQ((std::vector<std::pair<std::string, std::vector<int>>>{{"201", {22}}, {"202", {24}}}),
              watched);
}

// A record that went through Apply unchanged stays equal as a whole, even
// after the device lists were filled by an audio-switching edit.
TEST_F(Edit, UntouchedBlfEditAfterADeviceEditRestartsNothing)
{
    buttons.btnConf[40].type = Button::SWITCH_AUDIO_SOURCE;
    buttons.btnConf[40].audioRxMod = "aufile";
    buttons.btnConf[40].audioRxDev = "source.wav";
    // One editor object serves both edits, so what it loaded for this button's audio devices must
    // not end up in record 24 below.
    editThroughMenu(40, [](TfrmButtonEdit& e) { e.btnApply->click(); });
    const ButtonConf before = buttons.btnConf[24];
    restarts = 0;
    editThroughMenu(24, [](TfrmButtonEdit& e) { e.btnApply->click(); });
    EXPECT_EQ(before, buttons.btnConf[24]);
    EXPECT_EQ(0, restarts);
}

} // namespace
