// Execute, Break and closing the script window, with real script runs.
#include "tests/scripting/ui/ScriptWindowFixture.h"

#include <QTimer>

namespace {

// Loops until broken; Sleep keeps the window's events going meanwhile.
const char kLoopUntilBreak[] =
    "while true do\n  Sleep(5)\n  if CheckBreak() ~= 0 then break end\nend\n";

TEST_F(ScriptWindowTest, ExecuteRunsTheTextAsScriptWindowSource)
{
    window->editor->SetText("local x = 1\n");
    QTest::mouseClick(window->btnExecute, Qt::LeftButton);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].srcType, SCRIPT_SRC_SCRIPT_WINDOW);
    EXPECT_EQ(runs[0].srcId, -1);
    // The run gets the editor's text as it was set, with a bare LF; the CR LF conversion seen when
    // saving does not apply here.
    EXPECT_EQ(runs[0].text, "local x = 1\n");
    EXPECT_FALSE(executeEnabledDuringRun);
    EXPECT_TRUE(window->btnExecute->isEnabled());
    EXPECT_FALSE(window->IsRunning());
}

TEST_F(ScriptWindowTest, BreakEndsALoopingScriptAndExecuteComesBack)
{
    window->editor->SetText(kLoopUntilBreak);
    bool runningWhenBroken = false;
    // The click on Execute returns only when the script has ended, so the Break click has to be
    // queued beforehand. The timer fires while the script's Sleep handles events, which is in the
    // middle of the run.
    QTimer::singleShot(0, window, [this, &runningWhenBroken] {
        runningWhenBroken = window->IsRunning();
        QTest::mouseClick(window->btnBreak, Qt::LeftButton);
    });
    QTest::mouseClick(window->btnExecute, Qt::LeftButton);
    EXPECT_TRUE(runningWhenBroken);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_TRUE(window->btnExecute->isEnabled());
    EXPECT_EQ(ScriptExec::LiveRuns(), 0u);

    // A new run starts unbroken.
    window->editor->SetText("local y = 2\n");
    QTest::mouseClick(window->btnExecute, Qt::LeftButton);
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(ScriptWindowTest, ClosedDuringItsRunTheWindowGoesOnlyAfterTheRun)
{
    window->editor->SetText(kLoopUntilBreak);
    dialogs.styledAnswer = Dialogs::kIdNo; // the text counts as typed
    bool hiddenAtOnce = false;
    bool aliveAfterClose = false;
    QTimer::singleShot(0, window, [this, &hiddenAtOnce, &aliveAfterClose] {
        window->close();
        hiddenAtOnce = window->isHidden();
        // Delivers pending deferred deletions while the script is still on the call stack. The
        // window must survive this, since the run started from it has not returned yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveAfterClose = !window.isNull();
    });
    // The close breaks the script, so the click returns.
    QTest::mouseClick(window->btnExecute, Qt::LeftButton);
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_TRUE(aliveAfterClose);
    EXPECT_EQ(ScriptExec::LiveRuns(), 0u);
    // With the run over, the same delivery now frees the window, and the guarded pointer turns
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ScriptWindowTest, IdleWindowIsFreedWhenClosed)
{
    window->miCloseWindow->trigger();
    // Closing frees the window through a deferred deletion. No event loop runs in the test, so it
    // has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ScriptWindowTest, CancelledSaveQuestionKeepsTheWindowOpen)
{
    type("unsaved");
    dialogs.styledAnswer = Dialogs::kIdCancel;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Stops the test here if the window is gone, because the lines below use it again.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());

    dialogs.styledAnswer = Dialogs::kIdNo;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ScriptWindowTest, ClosingDuringARunAsksFirstAndCancelKeepsItRunning)
{
    window->editor->SetText(kLoopUntilBreak);
    // The typed "-- " goes behind the last line, where it is an empty Lua comment. At the start it
    // would comment out the "while" line and the script would not compile.
    edit()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    type("-- ");
    dialogs.styledAnswer = Dialogs::kIdCancel;
    bool stillRunning = false;
    QTimer::singleShot(0, window, [this, &stillRunning] {
        window->close();
        stillRunning = window->IsRunning() && window->isVisible();
        // Cancel left the script looping, so Break has to end it or the click on Execute would
        // never return.
        QTest::mouseClick(window->btnBreak, Qt::LeftButton);
    });
    QTest::mouseClick(window->btnExecute, Qt::LeftButton);
    EXPECT_TRUE(stillRunning);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.isNull());
}

} // namespace
