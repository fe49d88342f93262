// The settings patch window on its own: the apply rules, drops and keys.
#include "editor/FormTextEditor.h"
#include "editor/ScEdit.h"
#include "settings_ui/FormSettingsPatch.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives one settings patch window through clicks, keys and synthetic drops, and checks what it
// passes to its update callback, what it reports and which text is left. SetUp installs a callback
// that records the JSON in updates and answers with result, which it reads at call time, so a test
// chooses success or failure by setting result before it presses Apply. Message boxes land in the
// fake dialogs, declared before the window and so built first and destroyed last.
class SettingsPatchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window.onUpdateSettings = [this](const AnsiString& json) {
            updates.push_back(json);
            return result;
        };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Focus is asked for after the window is exposed; the key test later expects the editor to
        // hold it.
        window.editor->Edit()->setFocus();
    }

    // Sends a drag enter and then a drop straight to target, with no real mouse drag. sendEvent
    // returns after the handlers have run, so the mime data can live on the stack. A failed ASSERT
    // leaves this helper but not the calling test.
    void drop(QWidget* target, const std::vector<std::string>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& p : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
    }

    FakeDialogs dialogs;
    TempDir dir;
    TfrmSettingsPatch window;
    std::vector<std::string> updates;
    int result = 0;
};

TEST_F(SettingsPatchTest, LooksAsItShould)
{
    EXPECT_EQ(window.objectName().toStdString(), "frmSettingsPatch");
    EXPECT_EQ(window.windowTitle().toStdString(), "Patch/update settings");
    EXPECT_EQ(window.minimumSize(), QSize(430, 250));
    // The minimum is wider than the size asked for, and wins.
    EXPECT_EQ(window.size(), QSize(430, 282));
    EXPECT_EQ(window.lblInfo->text().toStdString(),
              "Update settings with JSON - text may contain only selected configuration elements.");
    EXPECT_EQ(window.lblInfo2->text().toStdString(),
              "File with JSON \"patch\" may be dropped into this window.");
    EXPECT_EQ(window.btnApply->text().toStdString(), "Apply");
    EXPECT_EQ(window.editor->Edit()->SendScintilla(QsciScintillaBase::SCI_GETLEXER),
              QsciScintillaBase::SCLEX_JSON);
    // Apply sits at the right edge, under the editor.
    const QPoint applyRight = window.btnApply->mapTo(&window, QPoint(window.btnApply->width(), 0));
    // At a width of 430 the button's right edge has to lie beyond x = 410.
    EXPECT_GT(applyRight.x(), window.width() - 20);
    EXPECT_GT(window.btnApply->mapTo(&window, QPoint(0, 0)).y(),
              window.editor->mapTo(&window, QPoint(0, 0)).y());
}

TEST_F(SettingsPatchTest, ApplyHandsOverTheTrimmedTextAndSkipsBlanks)
{
    // Each pair holds the editor text and the calls expected from one click. Trimming takes
    // control characters as well as blanks, so "\x01{ }\x1f" arrives as "{ }" with its inner space
    // kept, and text that trims to nothing causes no call.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"  \r\n\t \n", {}},
        {" \t{\"Calls\":{}}\r\n\r\n", {"{\"Calls\":{}}"}},
        {"\x01{ }\x1f", {"{ }"}},
        {"{\n \"a\" : 1\n}", {"{\n \"a\" : 1\n}"}},
    };
    for (const auto& [text, want] : cases) {
        updates.clear();
        window.editor->SetText(text);
        QTest::mouseClick(window.btnApply, Qt::LeftButton);
        EXPECT_EQ(updates, want) << testing::PrintToString(text);
        // The trimming works on the text passed on; the editor keeps its blanks and line ends.
        EXPECT_EQ(window.editor->GetText(), text);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SettingsPatchTest, FailedUpdateIsShownAndTheTextStays)
{
    // Any JSON would do here: the callback does not parse it, and the nonzero result alone makes
    // the update fail.
    result = 2;
    window.editor->SetText("{\"frmMain\": ");
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Failed to update settings (invalid JSON?)");
    EXPECT_EQ(dialogs.boxes[0].caption, "Patch/update settings");
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Warning);
    EXPECT_EQ(window.editor->GetText(), "{\"frmMain\": ");
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SettingsPatchTest, WithoutAnUpdateApplyDoesNothing)
{
    // Apply has to test for an empty callback before calling it, and stays silent when there is
    // none.
    window.onUpdateSettings = nullptr;
    window.editor->SetText("{}");
    QTest::mouseClick(window.btnApply, Qt::LeftButton);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SettingsPatchTest, FirstDroppedFileReplacesTheText)
{
    const std::string first = dir.file("first.json"), second = dir.file("second.json");
    ASSERT_TRUE(WriteFileBytes(first, "{\n\"Calls\": {}\n}"));
    ASSERT_TRUE(WriteFileBytes(second, "{}"));
    window.editor->SetText("old");
    // Both drop routes are covered: the editor's viewport here and the window itself below.
    drop(window.editor->Edit()->viewport(), {first, second});
    // Loading turns each LF into CRLF and ends the last line too, although the file has no final
    // line break.
    EXPECT_EQ(window.editor->GetText(), "{\r\n\"Calls\": {}\r\n}\r\n");
    // Undo must not bring back "old" after a load.
    window.editor->Edit()->SendScintilla(QsciScintillaBase::SCI_UNDO);
    EXPECT_EQ(window.editor->GetText(), "{\r\n\"Calls\": {}\r\n}\r\n");
    drop(&window, {second, first});
    EXPECT_EQ(window.editor->GetText(), "{}\r\n");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SettingsPatchTest, UnreadableDroppedFileEmptiesTheEditor)
{
    // Two ways to fail: a file that was never created, and a directory in place of a file.
    for (const std::string& bad : {dir.file("missing.json"), dir.path()}) {
        dialogs.boxes.clear();
        window.editor->SetText("{\"keep\": 1}");
        drop(&window, {bad});
        ASSERT_EQ(dialogs.boxes.size(), 1u) << bad;
        EXPECT_EQ(dialogs.boxes[0].text, "Failed to load text from file");
        EXPECT_EQ(dialogs.boxes[0].caption, "Patch/update settings");
        EXPECT_EQ(window.editor->GetText(), "") << bad;
    }
}

TEST_F(SettingsPatchTest, EnterBreaksTheLineAndEscapeCloses)
{
    QTest::keyClicks(window.editor->Edit(), "{");
    // Return and Tab must reach the editor as text. If Return pressed Apply, updates would not be
    // empty; if Tab moved the focus, the focus check would fail.
    QTest::keyClick(window.editor->Edit(), Qt::Key_Return);
    QTest::keyClick(window.editor->Edit(), Qt::Key_Tab);
    QTest::keyClicks(window.editor->Edit(), "}");
    EXPECT_EQ(window.editor->GetText(), "{\n\t}");
    EXPECT_TRUE(window.editor->Edit()->hasFocus());
    EXPECT_TRUE(updates.empty());
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(window.editor->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SettingsPatchTest, ModalOpeningsKeepTheText)
{
    // SetUp has already shown the window without a modal loop, so it is hidden before exec() opens
    // it.
    window.hide();
    window.editor->SetText("{\"Calls\": {}}");
    for (int opening = 0; opening < 2; opening++) {
        // exec() blocks, so the clicks are queued first and run inside its event loop. Escape ends
        // that loop; without it the test would hang.
        QTimer::singleShot(0, &window, [this] {
            QTest::mouseClick(window.btnApply, Qt::LeftButton);
            QTest::keyClick(window.editor->Edit(), Qt::Key_Escape);
        });
        window.exec();
    }
    EXPECT_EQ(updates, (std::vector<std::string>{"{\"Calls\": {}}", "{\"Calls\": {}}"}));
}

} // namespace
