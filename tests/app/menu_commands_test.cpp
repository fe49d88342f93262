// The main window's menu commands and shared commands on the real window:
// the clear-history question (No by default), the transfer box and its
// hint, the script timers, and clicking a button by id.

#include "app/FormMessage.h"
#include "app/Globals.h"
#include "app/SimpleMessages.h"
#include "contacts/History.h"
#include "engine/queues/Command.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/NamedChild.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Creates the main window for each test, runs its menu items, shared commands and hot keys, and
// checks the outcome. What a command did is read from the fake dialogs, the global history, the
// last button clicked, or the engine commands that drain() takes off the queue. SetUp empties that
// queue after create(), so a later drain() returns only what the test itself caused, and TearDown
// empties it again before the window goes. Button ids are judged through
// LastProgrammableBtnClick(), which is -1 until a click was accepted.
class MenuCommandsTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        create();
        drain();
    }
    void TearDown() override
    {
        drain();
        MainWindowTest::TearDown();
    }
    static void addCall(const char* uri)
    {
        // Fills in only the uri and leaves the rest of the entry at its defaults; clearing the
        // history needs no more than an entry to remove.
        History::Entry e;
        e.uri = uri;
        history.AddEntry(e);
    }
};

TEST_F(MenuCommandsTest, ClearHistoryAsksWithNoAsDefault)
{
    addCall("sip:1@h");
    // The fake dialog returns this answer at once, so it has to be set before the command that
    // asks.
    dialogs.styledAnswer = Dialogs::kIdNo;
    frmMain->miClearCallsHistoryClick();
    ASSERT_EQ(dialogs.styledBoxes.size(), 1u);
    EXPECT_EQ(dialogs.styledBoxes[0].text, "Delete call history?");
    // The mask 0x30f keeps the button set (0x00f) and the default button (0x300), and 0x104 is
    // 0x100 + 0x004. Other bits, such as the icon, are not checked.
    EXPECT_EQ(dialogs.styledBoxes[0].style & 0x30fu, 0x104u); // Yes/No, second button default
    EXPECT_EQ(history.entries.size(), 1u);

    dialogs.styledAnswer = Dialogs::kIdYes;
    frmMain->miClearCallsHistoryClick();
    // Yes has to clear three places: the entries in memory, the drop-down list of the number box
    // and the file. The file is still written with its CallHistory key, not deleted.
    EXPECT_TRUE(history.entries.empty());
    EXPECT_EQ(child<QComboBox>(frmMain, "cbCallURI")->count(), 0);
    EXPECT_NE(ReadFileBytes(history.GetFilename()).find("CallHistory"), std::string::npos);
}

TEST_F(MenuCommandsTest, MessagesOpensANewEmptyWindowPerClick)
{
    ASSERT_EQ(SimpleMessages::CountWindows(), 0u);
    child<QAction>(frmMain, "miMessages")->trigger();
    child<QAction>(frmMain, "miMessages")->trigger();
    ASSERT_EQ(SimpleMessages::CountWindows(), 2u);
    TfrmMessage* w = SimpleMessages::FindByTarget("");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->targetLocked);
    EXPECT_TRUE(w->edTarget->isEnabled());
    EXPECT_TRUE(w->memoMain->toPlainText().isEmpty());
    SimpleMessages::CloseAll();
    EXPECT_EQ(SimpleMessages::CountWindows(), 0u);
}

TEST_F(MenuCommandsTest, TransferBoxSendsOnlyARealTarget)
{
    frmMain->show();
    // The box still shows its hint here, so Return must not take the hint for a target.
    QTest::keyClick(child<QLineEdit>(frmMain, "edTransfer"), Qt::Key_Return);
    EXPECT_TRUE(drain().empty());
    child<QLineEdit>(frmMain, "edTransfer")->setFocus();
    // Lets the focus change be delivered, since gaining the focus is what empties the hint. The
    // window was shown above because a hidden one cannot take the focus.
    QApplication::processEvents();
    EXPECT_TRUE(child<QLineEdit>(frmMain, "edTransfer")->text().isEmpty());
    QTest::keyClicks(child<QLineEdit>(frmMain, "edTransfer"), "sip:7@h");
    QTest::keyClick(child<QLineEdit>(frmMain, "edTransfer"), Qt::Key_Return);
    const std::vector<Command> cmds = drain();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].type, Command::TRANSFER);
    EXPECT_EQ(cmds[0].target, "sip:7@h");
}

TEST_F(MenuCommandsTest, ScriptTimerStaysOffWithoutAName)
{
    // Started by hand, so that finding it inactive afterwards proves that the handler stopped it.
    child<QTimer>(frmMain, "tmrScript")->start();
    frmMain->tmrScriptTimer(child<QTimer>(frmMain, "tmrScript"), "");
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrScript")->isActive());

    // A named script runs (here: is missing, which shows its box) and the
    // timer goes on.
    frmMain->tmrScriptTimer(child<QTimer>(frmMain, "tmrScript"), "tick.lua");
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrScript")->isActive());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("Script file not found"), std::string::npos);
    // The missing file is noticed before the run is logged, so this line must not appear.
    EXPECT_EQ(count("Running Lua script"), 0);
}

TEST_F(MenuCommandsTest, ClickByIdIgnoresWhatNoButtonHolds)
{
    // Values around the accepted ids: 8 and 14 lie in the gap between 7 and 15, and 195 is one
    // past 194. Each must leave the last click at -1, so these run before any accepted click.
    for (int id : {-1, 8, 14, 195, 1000}) {
        frmMain->ClickProgrammableButton(id);
        EXPECT_EQ(frmMain->LastProgrammableBtnClick(), -1) << id;
    }
    frmMain->ClickProgrammableButton(15);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 15);
    frmMain->ClickProgrammableButton(194);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 194);
    frmMain->ClickProgrammableButton(7);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 7);
}

} // namespace

namespace {

TEST_F(MenuCommandsTest, LocalHotKeyFiresOnceUntilTheAntiRepeatTimerForgetsIt)
{
    HotKeyConf f5;
    f5.keyCode = "VK_F5";
    f5.modifiers = 0;
    f5.action.type = HotKeyConf::Action::TYPE_BUTTON;
    f5.action.id = 15;
    appSettings.hotkeyConf = {f5};

    // The key matches but Shift does not, since the entry asks for modifiers 0. The comparison is
    // exact, so an extra modifier is enough to refuse it.
    frmMain->FormKeyDown(Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), -1);
    frmMain->FormKeyDown(Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 15);
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrAntirepeat")->isActive());

    // Moves the last click to 7, so a press that got through would show as 15. With the timer
    // still running, the second F5 must be ignored.
    frmMain->ClickProgrammableButton(7);
    frmMain->FormKeyDown(Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 7);

    // Shortens the wait from 1000 ms to 1 ms and restarts the timer. Once it has fired and
    // stopped, the same key works again.
    child<QTimer>(frmMain, "tmrAntirepeat")->setInterval(1);
    child<QTimer>(frmMain, "tmrAntirepeat")->start();
    ASSERT_TRUE(QTest::qWaitFor([] { return !child<QTimer>(frmMain, "tmrAntirepeat")->isActive(); },
                                10000));
    frmMain->FormKeyDown(Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 15);
}

} // namespace
