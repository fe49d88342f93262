#include "contacts/Contacts.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/LinkTextEdit.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/RecordingUrlOpener.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class ContactPopupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        a.description = "Ann";
        a.uri = "100";
        a.note = "note of A";
        b.description = "Bob";
        b.uri2 = "200";
        b.note = "note of B";
        popup = std::make_unique<TfrmContactPopup>();
    }

    void Show(Contacts::Entry& entry, bool separate = false)
    {
        popup->SetData(&entry, separate);
        popup->show();
    }

    void Type(const char* text) { QTest::keyClicks(popup->note, text); }

    TempDir dir;
    FakeDialogs dialogs;
    Contacts::Entry a, b;
    std::unique_ptr<TfrmContactPopup> popup;
};

TEST_F(ContactPopupTest, CaptionAndNote)
{
    Show(b);
    EXPECT_EQ(popup->windowTitle(), "Bob, 200");
    EXPECT_EQ(popup->note->toPlainText(), "note of B");
    EXPECT_EQ(popup->note->textCursor().position(), 9);
    Contacts::Entry none;
    none.description = "Nobody";
    popup->SetData(&none, false);
    EXPECT_EQ(popup->windowTitle(), "Nobody, ");
}

TEST_F(ContactPopupTest, ShowingBWhileAIsOpenKeepsAsEditAndShowsBsOwnNote)
{
    Show(a);
    popup->note->moveCursor(QTextCursor::End);
    Type(" edited");
    Show(b);
    EXPECT_EQ(a.note, "note of A edited");
    EXPECT_EQ(b.note, "note of B");
    EXPECT_EQ(popup->note->toPlainText(), "note of B");
    // A's edit is in memory only: the contacts file must still be written.
    EXPECT_TRUE(popup->IsNoteChanged());
}

// The edit kept into the same contact is also the text loaded now: nothing
// reports it any more, it goes with the next write of the contacts file.
TEST_F(ContactPopupTest, SameContactAgainKeepsTheEditAsItsLoadedNote)
{
    Show(a);
    popup->note->moveCursor(QTextCursor::End);
    Type("!");
    Show(a);
    EXPECT_EQ(popup->note->toPlainText(), "note of A!");
    EXPECT_EQ(a.note, "note of A!");
    EXPECT_EQ(popup->LoadedNote(), "note of A!");
    EXPECT_FALSE(popup->IsNoteChanged());
    popup->close();
    EXPECT_FALSE(popup->IsNoteChanged());
}

TEST_F(ContactPopupTest, CloseKeepsTheEditOutsideSeparateFileMode)
{
    Show(a);
    popup->close();
    EXPECT_FALSE(popup->IsNoteChanged());
    Show(a);
    popup->note->moveCursor(QTextCursor::End);
    Type("?");
    popup->close();
    EXPECT_EQ(a.note, "note of A?");
    EXPECT_TRUE(popup->IsNoteChanged());
    popup->miRevertChangesClick();
    EXPECT_EQ(popup->note->toPlainText(), "note of A");
}

TEST_F(ContactPopupTest, ClearedDataKeepsNothing)
{
    Show(a);
    Type("x");
    popup->ClearData();
    popup->close();
    EXPECT_EQ(a.note, "note of A");
    EXPECT_FALSE(popup->IsNoteChanged());
    // A script may still append to the window's text.
    popup->AppendNoteText(" more");
    EXPECT_TRUE(popup->note->toPlainText().endsWith(" more"));
}

TEST_F(ContactPopupTest, SeparateFileMode)
{
    a.file = dir.file("a.txt");
    b.file = dir.file("b.txt");
    ASSERT_TRUE(WriteFileBytes(b.file, "from file\r\n"));
    // Missing file: empty note, no message.
    Show(a, true);
    EXPECT_EQ(popup->note->toPlainText(), "");
    // Closing without edits writes nothing.
    popup->close();
    EXPECT_EQ(ReadFileBytes(a.file), "");
    Show(a, true);
    Type("new");
    popup->close();
    EXPECT_EQ(ReadFileBytes(a.file), "new\n");
    EXPECT_EQ(a.note, "note of A");
    // Switching contacts keeps the shown text in the entry, as in the other
    // mode; the note file is written only by a close.
    Show(b, true);
    EXPECT_EQ(popup->note->toPlainText(), "from file");
    popup->note->moveCursor(QTextCursor::End);
    Type(" and typed");
    Show(a, true);
    EXPECT_EQ(b.note, "from file and typed");
    EXPECT_EQ(ReadFileBytes(b.file), "from file\r\n");
    EXPECT_EQ(popup->note->toPlainText(), "new");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A script may append to the note while the window is hidden; the close
// at shutdown (or any later close) keeps that text like typed text.
TEST_F(ContactPopupTest, ClosingTheHiddenWindowKeepsTextAppendedWhileHidden)
{
    Show(a);
    popup->close();
    popup->AppendNoteText(" by script");
    popup->CloseKeepingText();
    EXPECT_EQ(a.note, "note of A by script");
    EXPECT_TRUE(popup->IsNoteChanged());
}

TEST_F(ContactPopupTest, SeparateFileModeClosingTheHiddenWindowSavesOnlyWhatIsNew)
{
    a.file = dir.file("a.txt");
    Show(a, true);
    Type("typed");
    popup->close();
    EXPECT_EQ(ReadFileBytes(a.file), "typed\n");
    popup->AppendNoteText(" more");
    popup->CloseKeepingText();
    EXPECT_EQ(ReadFileBytes(a.file), "typed more\n");
    // Closed again with nothing new: the file is not written over.
    ASSERT_TRUE(WriteFileBytes(a.file, "changed elsewhere"));
    popup->CloseKeepingText();
    popup->close();
    EXPECT_EQ(ReadFileBytes(a.file), "changed elsewhere");
    EXPECT_EQ(a.note, "note of A");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ContactPopupTest, SeparateFileModeMessages)
{
    Show(a, true); // no file named
    Type("typed");
    popup->close();
    b.file = dir.file("no/such/dir/b.txt");
    Show(b, true);
    Type("typed");
    popup->close();
    b.file = dir.path(); // a folder cannot be read as a note
    Show(b, true);
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[0].text, "File for the note must be selected");
    EXPECT_EQ(dialogs.boxes[0].caption, "Ann, 100");
    EXPECT_EQ(dialogs.boxes[1].text, "Could not save note to selected file");
    EXPECT_EQ(dialogs.boxes[2].text, "Could not load note from file associated with contact");
    for (const auto& box : dialogs.boxes)
        EXPECT_EQ(box.icon, Dialogs::Icon::Warning);
}

TEST_F(ContactPopupTest, LinkClickOpensThroughTheOpener)
{
    RecordingUrlOpener opener;
    a.note = "call sip:100@pbx or see /usr/bin/xterm and file:///bin/sh";
    Show(a);
    popup->resize(600, 200);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    const QString text = popup->note->toPlainText();
    for (const char* word : {"sip:", "/usr/bin", "file:"}) {
        QTextCursor cursor(popup->note->document());
        cursor.setPosition(static_cast<int>(text.indexOf(word)) + 1);
        QTest::mouseClick(popup->note->viewport(), Qt::LeftButton, {},
                          popup->note->cursorRect(cursor).center());
    }
    EXPECT_EQ(opener.urls, std::vector<std::string>{"sip:100@pbx"});
    EXPECT_TRUE(opener.files.empty());
}

} // namespace
