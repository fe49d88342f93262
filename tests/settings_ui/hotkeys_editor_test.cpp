// The hot-key editor page on real widgets: rows built from a binding list,
// edits written back in place, rows added and removed.
#include "config/KeybKeys.h"
#include "settings_ui/FormHotkeys.h"
#include "settings_ui/HotkeyCfgPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <list>

namespace {

// The code is looked up from the name, so the two agree as they would after an edit. The type is
// cast from a plain int, which lets a test store a value that no action has.
HotKeyConf binding(const char* key, int modifiers, bool global, int type, int id)
{
    HotKeyConf b;
    b.keyCode = key;
    b.vk = Keybkeys::CodeByName(key);
    b.modifiers = modifiers;
    b.global = global;
    b.action.type = static_cast<HotKeyConf::Action::Type>(type);
    b.action.id = id;
    return b;
}

class HotkeysEditor : public ::testing::Test
{
  protected:
    // The three bindings cover a full set of flags, a button action with an id, and a key name
    // missing from the table. The form is shown before it gets the list, because isVisible() on a
    // row's widgets is true only in a shown window.
    void SetUp() override
    {
        conf = {binding("VK_F5", HotKeyConf::MOD_CTRL | HotKeyConf::MOD_ALT, true, 4, 0),
                binding("A key", 0, false, 2, 17),
                binding("VK_NOSUCHKEY", HotKeyConf::MOD_SHIFT, false, 1, 0)};
        form.resize(600, 300);
        form.show();
        form.SetCfg(&conf);
    }

    THotkeyCfgPanel* row(size_t i) const { return form.Panels().at(i); }
    // A list has no index, so this walks to the element. List elements do not move when others are
    // added or removed, so the reference holds until that binding itself goes.
    const HotKeyConf& at(size_t i) const { return *std::next(conf.begin(), static_cast<long>(i)); }

    // The form edits this list by address, so the list is declared first and outlives the form.
    std::list<HotKeyConf> conf;
    TfrmHotkeys form;
};

} // namespace

TEST_F(HotkeysEditor, PageLayoutAndTexts)
{
    EXPECT_EQ(form.windowTitle(), "Hotkeys");
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.lblHeading->text(), "Global    Ctrl Shift  Alt                        Key       "
                                       "                                        "
                                       "Action                        ID       ");
    EXPECT_EQ(form.btnAddHotkey->text(), "Add hotkey");
    EXPECT_EQ(form.scrollBox->widget(), form.panel);

    THotkeyCfgPanel* r = row(0);
    EXPECT_EQ(r->parentWidget(), form.panel);
    EXPECT_GE(r->width(), 540);
    EXPECT_EQ(r->height(), 32);
    // The designed places and sizes, or further right and larger where the
    // style and fonts need it; the order and the designed gaps stay.
    struct Place
    {
        QWidget* w;
        int x, y, width, height;
    };
    const Place places[] = {{r->chbGlobal, 16, 8, 20, 17}, {r->chbCtrl, 48, 8, 20, 17},
                            {r->chbShift, 72, 8, 20, 17},  {r->chbAlt, 96, 8, 20, 17},
                            {r->cbKey, 120, 5, 160, 21},   {r->cbAction, 310, 5, 100, 21},
                            {r->cbId, 430, 5, 40, 21},     {r->btnRemove, 498, 5, 24, 20}};
    for (size_t i = 0; i < std::size(places); i++) {
        const Place& p = places[i];
        SCOPED_TRACE(p.w->objectName().toStdString());
        EXPECT_GE(p.w->x(), p.x);
        EXPECT_EQ(p.w->y(), p.y);
        // Each widget takes the larger of its designed size and the style's minimum, so the test
        // does not depend on the fonts installed.
        EXPECT_EQ(p.w->width(), std::max(p.width, p.w->minimumSizeHint().width()));
        EXPECT_EQ(p.w->height(), std::max(p.height, p.w->minimumSizeHint().height()));
        if (i > 0) {
            const Place& before = places[i - 1];
            // right() is the last pixel inside the widget, hence the extra 1. For the Shift box
            // the designed gap is 72 - (48 + 20) = 4 pixels, which must hold even if earlier
            // widgets have grown and pushed it right.
            EXPECT_EQ(p.w->x() - before.w->geometry().right() - 1, p.x - (before.x + before.width));
        }
    }
    // At least 18 pixels stay free behind the button; with the designed sizes 498 + 24 + 18 gives
    // the minimum row width of 540.
    EXPECT_LE(r->btnRemove->geometry().right() + 1 + 18, r->width());
    EXPECT_EQ(r->btnRemove->text(), "X");
    // Rows flow top to bottom.
    EXPECT_LT(row(0)->y(), row(1)->y());
    EXPECT_LT(row(1)->y(), row(2)->y());
}

TEST_F(HotkeysEditor, RowsShowTheirBindings)
{
    ASSERT_EQ(form.Panels().size(), 3u);
    THotkeyCfgPanel* r = row(0);
    ASSERT_EQ(r->cbKey->count(), 154);
    for (int i : {0, 39, 153})
        EXPECT_EQ(r->cbKey->itemText(i).toStdString(), Keybkeys::Get(i).description);
    // The order is that of the action types, so an item's index is the stored type: 4 is "hangup".
    const char* const names[] = {"none",   "show/hide app", "button #",        "answer",
                                 "hangup", "redial",        "call: clipboard", "show/hide sidecar"};
    ASSERT_EQ(r->cbAction->count(), 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(r->cbAction->itemText(i), names[i]);
    // The ids run from 0 to 194 without a gap, so index and id are the same number.
    ASSERT_EQ(r->cbId->count(), 195);
    EXPECT_EQ(r->cbId->itemText(0), "0");
    EXPECT_EQ(r->cbId->itemText(194), "194");

    EXPECT_TRUE(r->chbGlobal->isChecked());
    EXPECT_TRUE(r->chbCtrl->isChecked());
    EXPECT_FALSE(r->chbShift->isChecked());
    EXPECT_TRUE(r->chbAlt->isChecked());
    EXPECT_EQ(r->cbKey->currentIndex(), Keybkeys::FindByName("VK_F5"));
    EXPECT_EQ(r->cbAction->currentText(), "hangup");

    EXPECT_EQ(row(1)->cbKey->currentText(), "A key");
    EXPECT_EQ(row(1)->cbId->currentText(), "17");
    EXPECT_FALSE(row(1)->chbGlobal->isChecked());
    // A key name the table lacks is kept in the list but shows no key.
    EXPECT_EQ(row(2)->cbKey->currentIndex(), -1);
    EXPECT_TRUE(row(2)->chbShift->isChecked());
}

// Walks one row through the eight actions; changing the selection from code also runs the handler,
// which both stores the type and shows or hides the id box.
TEST_F(HotkeysEditor, ButtonIdShownOnlyForButtonAction)
{
    THotkeyCfgPanel* r = row(0);
    for (int type = 0; type < 8; type++) {
        SCOPED_TRACE(type);
        r->cbAction->setCurrentIndex(type);
        EXPECT_EQ(r->cbId->isVisible(), type == 2);
        EXPECT_EQ(at(0).action.type, type);
    }
    // Shown so at the start as well.
    EXPECT_FALSE(row(2)->cbId->isVisible());
    EXPECT_TRUE(row(1)->cbId->isVisible());
}

TEST_F(HotkeysEditor, EditsAreWrittenBackInPlace)
{
    THotkeyCfgPanel* r = row(0);
    QTest::mouseClick(r->chbShift, Qt::LeftButton);
    // The binding started with Ctrl and Alt, so a click on Shift adds its bit and must leave the
    // other two alone.
    EXPECT_EQ(at(0).modifiers, HotKeyConf::MOD_CTRL | HotKeyConf::MOD_ALT | HotKeyConf::MOD_SHIFT);
    QTest::mouseClick(r->chbCtrl, Qt::LeftButton);
    EXPECT_EQ(at(0).modifiers, HotKeyConf::MOD_ALT | HotKeyConf::MOD_SHIFT);
    QTest::mouseClick(r->chbGlobal, Qt::LeftButton);
    EXPECT_FALSE(at(0).global);

    r->cbKey->setCurrentIndex(Keybkeys::FindByName("VK_NUMPAD3"));
    // Name and code are stored as a pair and must change together with one selection.
    EXPECT_EQ(at(0).keyCode, "VK_NUMPAD3");
    EXPECT_EQ(at(0).vk, 0x63);

    r->cbAction->setCurrentIndex(2);
    r->cbId->setCurrentIndex(194);
    EXPECT_EQ(at(0).action.type, HotKeyConf::Action::TYPE_BUTTON);
    EXPECT_EQ(at(0).action.id, 194);
    // The other rows keep theirs.
    EXPECT_EQ(at(1).keyCode, "A key");
    EXPECT_EQ(at(1).action.id, 17);

    // No selection writes an empty name, whose code is unknown.
    r->cbKey->setCurrentIndex(-1);
    EXPECT_EQ(at(0).keyCode, "");
    EXPECT_EQ(at(0).vk, -1);
}

TEST_F(HotkeysEditor, StoredValuesTheListsCannotShowSurviveOtherEdits)
{
    // Type 9 and id 500 lie beyond the 8 actions and 195 ids. Assigning the list replaces the
    // bindings under the existing rows, so SetCfg has to follow before a row is used.
    conf = {binding("VK_F1", 0, false, 9, 500)};
    form.SetCfg(&conf);
    THotkeyCfgPanel* r = row(0);
    EXPECT_EQ(r->cbAction->currentIndex(), -1);
    EXPECT_EQ(r->cbId->currentIndex(), -1);
    // An edit may write just its own field. If the row stored all its widgets at once, the two
    // boxes without a selection would overwrite 9 and 500.
    QTest::mouseClick(r->chbCtrl, Qt::LeftButton);
    EXPECT_EQ(conf.front().modifiers, HotKeyConf::MOD_CTRL);
    EXPECT_EQ(conf.front().action.type, 9);
    EXPECT_EQ(conf.front().action.id, 500);
}

TEST_F(HotkeysEditor, AddAppendsADefaultBinding)
{
    QTest::mouseClick(form.btnAddHotkey, Qt::LeftButton);
    ASSERT_EQ(conf.size(), 4u);
    ASSERT_EQ(form.Panels().size(), 4u);
    const HotKeyConf& added = conf.back();
    EXPECT_EQ(added.keyCode, "");
    // 7 is the three modifier bits together, as the three ticked boxes below confirm.
    EXPECT_EQ(added.modifiers, 7);
    EXPECT_FALSE(added.global);
    EXPECT_EQ(added.action.type, HotKeyConf::Action::TYPE_NONE);
    EXPECT_EQ(added.action.id, 0);
    THotkeyCfgPanel* r = row(3);
    EXPECT_EQ(r->cbKey->currentIndex(), -1);
    EXPECT_EQ(r->cbAction->currentText(), "none");
    EXPECT_TRUE(r->chbCtrl->isChecked() && r->chbShift->isChecked() && r->chbAlt->isChecked());
    // The new row edits the new binding.
    r->cbKey->setCurrentIndex(Keybkeys::FindByName("VK_F12"));
    EXPECT_EQ(conf.back().keyCode, "VK_F12");
}

TEST_F(HotkeysEditor, RemovedRowsGoLaterAndAllOfThem)
{
    // A QPointer turns null when its widget is deleted, which lets the test see the moment of
    // deletion.
    QPointer<THotkeyCfgPanel> first = row(0);
    QPointer<THotkeyCfgPanel> second = row(1);
    // The button is a child of the row it removes. Deleting the row inside the click handler would
    // destroy the button while its signal is still being delivered, so the row is hidden now and
    // deleted later.
    QTest::mouseClick(first->btnRemove, Qt::LeftButton);
    // The click handler of the row's own button is done; the row is hidden
    // and still there.
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    ASSERT_EQ(conf.size(), 2u);
    EXPECT_EQ(conf.front().keyCode, "A key");
    ASSERT_EQ(form.Panels().size(), 2u);
    // The remaining row is the same widget as before: removal takes one row out and does not
    // rebuild the others.
    EXPECT_EQ(row(0), second.data());

    // A second removal while the first row still awaits deletion; both must go, not just the
    // latest.
    QTest::mouseClick(second->btnRemove, Qt::LeftButton);
    ASSERT_EQ(conf.size(), 1u);
    EXPECT_EQ(conf.front().keyCode, "VK_NOSUCHKEY");
    ASSERT_EQ(form.Panels().size(), 1u);

    // Keeps the event loop running until both deletions have happened, or fails after five
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!first && !second, 5000);
    // A removed row no longer writes into the list.
    QTest::mouseClick(row(0)->chbCtrl, Qt::LeftButton);
    // This binding began with Shift, so the click adds Ctrl to it.
    EXPECT_EQ(conf.front().modifiers, HotKeyConf::MOD_SHIFT | HotKeyConf::MOD_CTRL);
}

TEST_F(HotkeysEditor, RemovingTheLastRowThenAddingAgain)
{
    QTest::mouseClick(row(2)->btnRemove, Qt::LeftButton);
    ASSERT_EQ(conf.size(), 2u);
    EXPECT_EQ(conf.back().keyCode, "A key");
    QTest::mouseClick(form.btnAddHotkey, Qt::LeftButton);
    ASSERT_EQ(conf.size(), 3u);
    ASSERT_EQ(form.Panels().size(), 3u);
    // The new row sits at the index of the removed one, so the edit must land in the newly added
    // binding.
    row(2)->cbAction->setCurrentIndex(5);
    EXPECT_EQ(conf.back().action.type, HotKeyConf::Action::TYPE_REDIAL);
}

TEST_F(HotkeysEditor, SetCfgReplacesEveryRow)
{
    QPointer<THotkeyCfgPanel> old = row(0);
    std::list<HotKeyConf> other = {binding("VK_F2", 0, true, 3, 0)};
    form.SetCfg(&other);
    // Here the old row is gone as soon as SetCfg returns, without waiting for the event loop as
    // after a removal by button.
    EXPECT_FALSE(old);
    ASSERT_EQ(form.Panels().size(), 1u);
    EXPECT_EQ(row(0)->cbKey->currentIndex(), Keybkeys::FindByName("VK_F2"));
    QTest::mouseClick(row(0)->chbAlt, Qt::LeftButton);
    EXPECT_EQ(other.front().modifiers, HotKeyConf::MOD_ALT);
    // The first list had Alt set, so a row still bound to it would have cleared that bit with the
    // click.
    EXPECT_EQ(at(0).modifiers, HotKeyConf::MOD_CTRL | HotKeyConf::MOD_ALT);
}
