/*
 * Drives the contact editor through its real widgets and checks what reaches the entry, the note
 * file and the message boxes. A test opens the dialog on an entry, fills in fields and clicks
 * Apply or leaves, then reads the confirmed flag, the visibility and the entry. Message boxes and
 * opened links land in recording fakes, so nothing waits for a user. In separate-file mode the
 * note belongs to the file named by the entry and not to its note field. The last tests also pass
 * a store, whose look-ups and change notice must agree with the dialog.
 */
#include "contacts/Contacts.h"
#include "contacts/ui/FormContactEditor.h"
#include "contacts/ui/LinkTextEdit.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/RecordingUrlOpener.h"
#include "tests/support/TempDir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

class ContactEditorTest : public ::testing::Test
{
  protected:
    void SetUp() override { editor = std::make_unique<TfrmContactEditor>(); }

    // A failed ASSERT leaves only this helper, so the test body would go on with a hidden dialog.
    void Open(bool separate, Contacts* store = nullptr)
    {
        editor->Open(entry, separate, store);
        ASSERT_TRUE(editor->isVisible());
    }

    // Returns the box texts in the order shown and checks on the way that each is a warning with
    // the editor's caption. It uses EXPECT because ASSERT needs a function that returns void.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.boxes) {
            texts.push_back(box.text);
            EXPECT_EQ(box.caption, "Add/edit contact");
            EXPECT_EQ(box.icon, Dialogs::Icon::Warning);
        }
        return texts;
    }

    TempDir dir;
    FakeDialogs dialogs;
    RecordingUrlOpener opener;
    Contacts::Entry entry;
    // Declared last and so destroyed first, while the entry and the fakes still exist.
    std::unique_ptr<TfrmContactEditor> editor;
};

TEST_F(ContactEditorTest, ApplyCopiesTheFieldsAndTrimsTheFileName)
{
    entry.description = "Old";
    entry.note = "first line\nsecond";
    Open(false);
    EXPECT_EQ(editor->memoNote->toPlainText(), "first line\nsecond");
    editor->edDescription->setText("Ann");
    editor->edCompany->setText("Acme");
    editor->edNumber1->setText("100");
    editor->edNumber2->setText("");
    editor->edNumber3->setText("sip:3@x");
    // Blanks and tabs go from both ends, so " \t/tmp/card.txt  " is stored as "/tmp/card.txt".
    editor->edFile->setText(" \t/tmp/card.txt  ");
    editor->memoNote->setPlainText("new note");
    editor->btnApply->click();
    EXPECT_TRUE(editor->confirmed);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(entry.description, "Ann");
    EXPECT_EQ(entry.company, "Acme");
    EXPECT_EQ(entry.uri, "100");
    EXPECT_EQ(entry.uri3, "sip:3@x");
    EXPECT_EQ(entry.file, "/tmp/card.txt");
    EXPECT_EQ(entry.note, "new note");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ContactEditorTest, EscapeInAnyFieldClosesUnconfirmed)
{
    entry.description = "Ann";
    // The memo is in the list because a multi-line field handles keys itself, and Escape must
    // still reach the dialog. One dialog is opened three times on the same entry, so reopening
    // after a cancel is covered too.
    for (QWidget* field :
         std::initializer_list<QWidget*>{editor->edNumber2, editor->memoNote, editor->edFile}) {
        Open(false);
        editor->edDescription->setText("Changed");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_FALSE(editor->confirmed);
        EXPECT_EQ(entry.description, "Ann");
    }
}

TEST_F(ContactEditorTest, SeparateFileModeLoadsAndSavesTheNoteFile)
{
    entry.file = dir.file("note.txt");
    ASSERT_TRUE(WriteFileBytes(entry.file, "line 1\r\nline 2\r\n"));
    Open(true);
    // Loading turns CRLF into a plain newline and drops the line end after the last line.
    EXPECT_EQ(editor->memoNote->toPlainText(), "line 1\nline 2");
    // Untouched note: no file written, the entry's note field stays.
    entry.note = "kept";
    editor->btnApply->click();
    EXPECT_TRUE(editor->confirmed);
    // The CRLFs show that the file was left alone: a save would have written plain newlines, as
    // the second half of the test shows.
    EXPECT_EQ(ReadFileBytes(entry.file), "line 1\r\nline 2\r\n");

    Open(true);
    editor->memoNote->setPlainText("edited\nnote");
    editor->btnApply->click();
    EXPECT_TRUE(editor->confirmed);
    // An edited note is saved with plain newlines and one more at the end, so "edited\nnote"
    // becomes "edited\nnote\n".
    EXPECT_EQ(ReadFileBytes(entry.file), "edited\nnote\n");
    EXPECT_EQ(entry.note, "kept");
    EXPECT_TRUE(dialogs.boxes.empty());
}

struct SeparateFailureCase
{
    const char* name;
    bool fileMissing; // the entry names a file that does not exist
    bool noFile;      // no file named
    bool unwritable;  // the file's folder does not exist
    // Expected texts in order: the warning from loading comes before the one from saving.
    std::vector<std::string> boxes;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case name instead of
// the object's bytes.
void PrintTo(const SeparateFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeparateFailureTest : public ContactEditorTest,
                            public ::testing::WithParamInterface<SeparateFailureCase>
{
};

TEST_P(SeparateFailureTest, WarnsAndKeepsTheDialogOpen)
{
    const SeparateFailureCase& c = GetParam();
    // With neither flag set, entry.file stays empty, which is the case of no file named.
    if (c.fileMissing)
        entry.file = dir.file("missing.txt");
    // The missing folder makes two steps fail: loading when the dialog opens, and creating the
    // file on Apply.
    if (c.unwritable)
        entry.file = dir.file("no/such/dir/note.txt");
    Open(true);
    editor->edDescription->setText("New name");
    // The note has to be changed here, since an untouched one is not saved and Apply would then
    // succeed.
    editor->memoNote->setPlainText("typed");
    editor->btnApply->click();
    EXPECT_EQ(BoxTexts(), c.boxes);
    // A missing file accounts for one box at loading, and any box beyond that means the save
    // failed and the dialog must stay. MissingFile gives 1 > 1, so it closes; NoFileNamed gives 1
    // > 0 and CannotWrite 2 > 0, so both stay open.
    EXPECT_EQ(editor->isVisible(), c.boxes.size() > (c.fileMissing ? 1u : 0u));
    // The fields went in before the note was dealt with.
    EXPECT_EQ(entry.description, "New name");
    editor->close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeparateFailureTest,
    ::testing::Values(
        // Missing file: warned at loading, then the typed note creates it.
        SeparateFailureCase{"MissingFile",
                            true,
                            false,
                            false,
                            {"Could not load note from file associated with contact"}},
        SeparateFailureCase{
            "NoFileNamed", false, true, false, {"File for the note must be selected"}},
        SeparateFailureCase{"CannotWrite",
                            false,
                            false,
                            true,
                            {"Could not load note from file associated with contact",
                             "Could not save note to selected file"}}),
    [](const ::testing::TestParamInfo<SeparateFailureCase>& info) {
        // The name becomes part of the test's name, so it must be unique and made of letters,
        // digits or underscores.
        return std::string(info.param.name);
    });

TEST_F(ContactEditorTest, EmptyNumbersAreAccepted)
{
    Open(false);
    editor->edDescription->setText("Nobody");
    editor->btnApply->click();
    EXPECT_TRUE(editor->confirmed);
    EXPECT_TRUE(entry.GetMainUri().empty());
}

TEST_F(ContactEditorTest, OpenFileOpensOnlyPlainNonExecutableFiles)
{
    const std::string plain = dir.file("card.pdf");
    const std::string program = dir.file("run.sh");
    ASSERT_TRUE(WriteFileBytes(plain, "x"));
    ASSERT_TRUE(WriteFileBytes(program, "#!/bin/sh\n"));
    // Mode 0700 sets the owner's execute bit, which makes this file a program.
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    Open(false);
    for (const std::string& name :
         {plain, program, dir.path(), dir.file("missing.pdf"), std::string()}) {
        editor->edFile->setText(QString::fromStdString(name));
        editor->btnFileOpen->click();
    }
    EXPECT_EQ(opener.files, std::vector<std::string>{plain});
    // Five names less the one opened leave four boxes: for the program, the folder, the missing
    // file and the empty name.
    EXPECT_EQ(dialogs.boxes.size(), 4u);
    editor->close();
}

TEST_F(ContactEditorTest, ChooseFilePresetsAnExistingFileOrItsFolder)
{
    const std::string existing = dir.file("a.txt");
    ASSERT_TRUE(WriteFileBytes(existing, "x"));
    Open(false);
    // Both clicks get this answer, and it replaces the text of the field. That is why the field is
    // filled again before the second click.
    dialogs.openPath = dir.file("b.txt");
    editor->edFile->setText(QString::fromStdString(existing));
    editor->btnFileSelect->click();
    editor->edFile->setText(QString::fromStdString(dir.file("gone.txt")));
    editor->btnFileSelect->click();
    ASSERT_EQ(dialogs.openRequests.size(), 2u);
    EXPECT_EQ(dialogs.openRequests[0].fileName, existing);
    // The name of a file that is gone is dropped, but its folder is still where the dialog starts.
    EXPECT_EQ(dialogs.openRequests[1].fileName, "");
    EXPECT_EQ(dialogs.openRequests[1].initialDir, dir.path());
    EXPECT_EQ(editor->edFile->text().toStdString(), dir.file("b.txt"));
    editor->close();
}

TEST_F(ContactEditorTest, NoteLinksOpenOnlySafeSchemes)
{
    entry.note = "see https://example.org/a, file:///etc/passwd and www.example.com.";
    Open(false);
    editor->resize(600, 400);
    // The clicks below are aimed by cursor rectangles, which need a window that is laid out and on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    LinkTextEdit* memo = editor->memoNote;
    const QString text = memo->toPlainText();
    for (const char* word : {"https://", "file:///", "www.", "see"}) {
        QTextCursor cursor(memo->document());
        // Two characters into the word, so the click lands inside the link and not on its edge.
        cursor.setPosition(static_cast<int>(text.indexOf(word)) + 2);
        const QPoint at = memo->cursorRect(cursor).center();
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(opener.urls,
              (std::vector<std::string>{"https://example.org/a", "http://www.example.com"}));
    editor->close();
}

// A failed Apply has already put the new numbers into the stored entry;
// cancelled then, nobody sorts, yet look-ups by number must see them.
TEST_F(ContactEditorTest, NumbersOfAFailedApplyAreFoundAfterCancel)
{
    Contacts store;
    entry.description = "Ann";
    entry.uri = "100";
    store.entries.push_back(entry);
    // Looking up a number before the edit means the later look-ups must not answer from the state
    // that held for "100".
    Contacts::Entry* stored = store.GetEntry("100");
    ASSERT_NE(stored, nullptr);
    // Separate-file mode with no file named makes Apply fail after the fields have been copied
    // into the entry.
    editor->Open(*stored, true, &store);
    editor->edNumber1->setText("150");
    editor->edNumber2->setText("250");
    editor->memoNote->setPlainText("typed");
    editor->btnApply->click(); // no file named for the note
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File for the note must be selected"});
    editor->btnCancel->click();
    EXPECT_FALSE(editor->confirmed);
    // The addresses are compared, so the look-up must give the stored entry itself and not an
    // equal copy. The const view asks for no write access to the list.
    EXPECT_EQ(store.GetEntry("150"), &std::as_const(store.entries)[0]);
    EXPECT_EQ(store.GetEntry("250"), &std::as_const(store.entries)[0]);
    EXPECT_EQ(store.GetEntry("100"), nullptr);
}

TEST_F(ContactEditorTest, StoreChangeClosesItUnconfirmed)
{
    Contacts store;
    store.entries.push_back(entry);
    editor->Open(store.entries[0], false, &store);
    editor->edDescription->setText("typed");
    // The entry the editor was given is destroyed here, so on the notice below the editor must let
    // go of it.
    store.entries.clear();
    emit store.notifier.changed();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->confirmed);
    // A click on the hidden dialog's button still arrives, and it must neither confirm nor write
    // to the entry that is gone.
    editor->btnApply->click();
    EXPECT_FALSE(editor->confirmed);
    // Closing has also ended the editor's watch on the store.
    EXPECT_EQ(store.notifier.CountWatchers(), 0);
}

} // namespace
