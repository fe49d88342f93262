/*
 * Drives the contact and history features of the real main window against a phone book file in a
 * temporary profile. A test acts through the window, its pop-up or a dialog, then reads the file
 * back into a separate object to see what was really stored. The contact pop-up and the current
 * call keep pointers into the global contact list, so several tests replace or grow that list
 * while such pointers are held. Dialogs that block are operated by a zero timer queued before they
 * open. The last fixture adds script hooks and feeds an incoming call through the callback queue.
 */
#include "app/CallSession.h"
#include "app/Globals.h"
#include "contacts/ui/FormContactEditor.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/FormContactsCsvImport.h"
#include "contacts/ui/FormHistory.h"
#include "contacts/ui/LinkTextEdit.h"
#include "engine/queues/CallbackQueue.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/ScriptHookFixture.h"
#include "tests/support/NamedChild.h"
#include "tests/support/RecordingUrlOpener.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Starts every test with Ann (100, note A) and Bob (200, note B), in that order, both on disk and
// in the window.
class MainWindowContactsTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The file has to be written after the base set-up and before create(), which loads the
        // phone book.
        ASSERT_TRUE(
            WriteFileBytes(Paths::GetContactsFile(),
                           "{ \"Contacts\" : [ { \"description\" : \"Ann\", \"uri\" : \"100\", "
                           "\"note\" : \"A\" }, { \"description\" : \"Bob\", \"uri\" : \"200\", "
                           "\"note\" : \"B\" } ] }"));
        create();
    }
    void TearDown() override { MainWindowTest::TearDown(); }

    Contacts Reread() const
    {
        // A fresh object is filled from disk, so edits that exist only in the global list do not
        // show up.
        Contacts book;
        book.SetFilename(Paths::GetContactsFile());
        // EXPECT is used because an ASSERT needs a function returning void.
        EXPECT_EQ(book.Read(), 0);
        return book;
    }
};

TEST_F(MainWindowContactsTest, HistoryFollowsOnlyWhileItsTabIsShown)
{
    // A page counts as active only when the window is visible and its tab is the current one, so
    // the window is shown first.
    frmMain->show();
    TfrmHistory* page = child<TfrmHistory>(frmMain, "frmHistory");
    History::Entry call;
    call.uri = "300";
    history.AddEntry(call);
    // The entry is in the history already, but a page that is not shown leaves its list alone.
    EXPECT_EQ(page->lvHistory->model()->rowCount(), 0);
    child<QTabWidget>(frmMain, "pcMain")->setCurrentWidget(child<QWidget>(frmMain, "tsHistory"));
    EXPECT_TRUE(page->Active());
    // Switching to the tab catches up with the entry missed before.
    EXPECT_EQ(page->lvHistory->model()->rowCount(), 1);
    frmMain->hide();
    EXPECT_FALSE(page->Active());
    history.AddEntry(call);
    // While hidden, the page just notes that a refresh is due.
    EXPECT_TRUE(page->RefreshPending());
    frmMain->show();
    // The history tab stayed current during the hiding, so showing the window alone makes the page
    // active again.
    EXPECT_TRUE(page->Active());
    child<QTabWidget>(frmMain, "pcMain")->setCurrentWidget(child<QWidget>(frmMain, "tsContacts"));
    EXPECT_FALSE(page->Active());
}

TEST_F(MainWindowContactsTest, AddOrEditContactAddsANewNumberSortedAndWritten)
{
    // AddOrEditContact returns only when the editor is closed. The zero timer is queued beforehand
    // and fires inside the editor's own event loop, where it fills in the form and applies it.
    QTimer::singleShot(0, frmContactEditor.get(), [] {
        EXPECT_EQ(frmContactEditor->edNumber1->text(), "150");
        frmContactEditor->edDescription->setText("Aaron");
        frmContactEditor->btnApply->click();
    });
    frmMain->AddOrEditContact("150");
    const Contacts book = Reread();
    ASSERT_EQ(book.entries.size(), 3u);
    // Aaron sorts before Ann and so lands at index 0, although he was added last.
    EXPECT_EQ(book.entries[0].description, "Aaron");
    EXPECT_EQ(book.entries[0].uri, "150");

    QTimer::singleShot(0, frmContactEditor.get(), [] {
        // Number 200 is known, so the editor opens with Bob's data instead of an empty
        // description.
        EXPECT_EQ(frmContactEditor->edDescription->text(), "Bob");
        frmContactEditor->edDescription->setText("Bobby");
        frmContactEditor->btnApply->click();
    });
    frmMain->AddOrEditContact("200");
    // Edited in place, not added again.
    ASSERT_EQ(Reread().entries.size(), 3u);
    // The order is now Aaron, Ann, Bobby.
    EXPECT_EQ(Reread().entries[2].description, "Bobby");
}

// An edit kept into A when the pop-up moves on to B must reach the file
// with the next note shown, not wait for some unrelated write.
TEST_F(MainWindowContactsTest, NoteEditOfTheFormerContactIsWrittenAtTheNextNote)
{
    frmMain->ShowContactNote(contacts.GetEntry("100"));
    frmContactPopup->note->setPlainText("A changed");
    // Moving to Bob takes the typed text into Ann's entry in memory.
    frmMain->ShowContactNote(contacts.GetEntry("200"));
    // Showing the same contact once more already counts as the next note and brings the write.
    frmMain->ShowContactNote(contacts.GetEntry("200"));
    EXPECT_EQ(Reread().entries[0].note, "A changed");
}

TEST_F(MainWindowContactsTest, NoteEditOfTheFormerContactIsWrittenAtExit)
{
    frmMain->ShowContactNote(contacts.GetEntry("100"));
    frmContactPopup->note->setPlainText("A at exit");
    frmMain->ShowContactNote(contacts.GetEntry("200"));
    // No further note is shown here, so the shutdown itself has to write the pending edit.
    frmMain->Finalize();
    const Contacts book = Reread();
    EXPECT_EQ(book.entries[0].note, "A at exit");
    // Bob was in the pop-up at the end; his unchanged note shows that Ann's text did not slip into
    // his entry.
    EXPECT_EQ(book.entries[1].note, "B");
}

TEST_F(MainWindowContactsTest, CsvImportActionWritesTheImportedContacts)
{
    const std::string csv = profile.file("in.csv");
    // Dup has a new name but Ann's number. Duplicates are recognised by number, so the row is
    // skipped.
    ASSERT_TRUE(WriteFileBytes(csv, "Name,Phone\nCarl,300\nDup,100\n"));
    dialogs.openPath = csv;
    // Queued before the action is triggered, as the import dialog blocks until it is done. Index 2
    // selects the Phone column, and the last click on Next runs the import.
    QTimer::singleShot(0, frmContactsCsvImport.get(), [] {
        frmContactsCsvImport->btnNext->click();
        frmContactsCsvImport->btnNext->click();
        frmContactsCsvImport->cbNumberColumn1->setCurrentIndex(2);
        frmContactsCsvImport->btnNext->click();
    });
    child<QAction>(frmMain, "actContactsCsvImport")->trigger();
    // Checked before back(), which is undefined on an empty list.
    ASSERT_FALSE(dialogs.openRequests.empty());
    EXPECT_EQ(dialogs.openRequests.back().title, "Open CSV file");
    const Contacts book = Reread();
    // Two contacts from the start plus Carl.
    ASSERT_EQ(book.entries.size(), 3u);
    // Appended, not sorted.
    EXPECT_EQ(book.entries[2].description, "Carl");
    EXPECT_EQ(dialogs.boxes.back().text, "Added 1, skipped 1 contact(s).");
}

// Making room for the imported rows moves the entries even when every row is
// a duplicate and nothing is added: the pop-up and the current call's
// contact must let go of the old list all the same.
TEST_F(MainWindowContactsTest, CsvImportOfOnlyDuplicatesLeavesNoPointerIntoTheOldList)
{
    // Two pointers into the list are set up before the import: the pop-up holds Ann's entry with
    // text not yet stored, and the session holds Bob's.
    frmMain->ShowContactNote(contacts.GetEntry("100"));
    frmContactPopup->note->setPlainText("A typed");
    frmMain->Session()->SetPeerContact(contacts.GetEntry("200"));
    const std::string csv = profile.file("again.csv");
    ASSERT_TRUE(WriteFileBytes(csv, "Name,Phone\nAnn,100\nBob,200\n"));
    dialogs.openPath = csv;
    QTimer::singleShot(0, frmContactsCsvImport.get(), [] {
        frmContactsCsvImport->btnNext->click();
        frmContactsCsvImport->btnNext->click();
        frmContactsCsvImport->cbNumberColumn1->setCurrentIndex(2);
        frmContactsCsvImport->btnNext->click();
    });
    child<QAction>(frmMain, "actContactsCsvImport")->trigger();
    EXPECT_EQ(dialogs.boxes.back().text, "Added 0, skipped 2 contact(s).");
    // Both holders must be empty now. A pointer kept here would refer to memory that the list gave
    // up when it grew.
    EXPECT_EQ(frmMain->Session()->PeerContact(), nullptr);
    EXPECT_EQ(frmContactPopup->Entry(), nullptr);
    EXPECT_FALSE(frmContactPopup->isVisible());
    // The next note and the shutdown then touch only the list as it is.
    frmMain->ShowContactNote(contacts.GetEntry("200"));
    frmContactPopup->note->setPlainText("B typed");
    frmMain->Finalize();
    const Contacts book = Reread();
    ASSERT_EQ(book.entries.size(), 2u);
    // The text typed for Ann before the import is not carried over: her note stays A. Bob's text,
    // typed afterwards, is stored by the shutdown.
    EXPECT_EQ(book.entries[0].note, "A");
    EXPECT_EQ(book.entries[1].note, "B typed");
}

// A script may append to the note after the user closed the pop-up; the
// shutdown's close keeps it, and the contacts file gets it.
TEST_F(MainWindowContactsTest, TextAppendedToTheHiddenNoteIsWrittenAtExit)
{
    frmMain->ShowContactNote(contacts.GetEntry("100"));
    // Closing hides the pop-up but leaves it bound to Ann, so the text appended next still belongs
    // to her note.
    frmContactPopup->close();
    frmContactPopup->AppendNoteText(" appended");
    frmMain->Finalize();
    EXPECT_EQ(Reread().entries[0].note, "A appended");
}

TEST_F(MainWindowContactsTest, ContactFileOpensOnlyWhenItIsAPlainFile)
{
    RecordingUrlOpener opener;
    Contacts::Entry entry;
    entry.file = profile.file("card.txt");
    ASSERT_TRUE(WriteFileBytes(entry.file, "x"));
    frmMain->OpenContactFile(&entry);
    // The execute bit is the only thing that changes between the two attempts.
    ASSERT_EQ(chmod(entry.file.c_str(), 0755), 0);
    frmMain->OpenContactFile(&entry);
    // The first attempt is recorded and the second leaves nothing but a log line.
    EXPECT_EQ(opener.files, std::vector<std::string>{entry.file});
    EXPECT_EQ(count("not opened"), 1);
}

// The note script of an incoming call runs before the contact's file is
// opened; a script may re-read the phone book meanwhile, which replaces
// every entry (here with a longer list, so that the old one is freed). The
// file opened is the one of the contact found for the call.
class MainWindowContactScriptTest : public ScriptHookTestOn<MainWindowContactsTest>
{
  protected:
    void SetUp() override
    {
        ScriptHookTestOn<MainWindowContactsTest>::SetUp();
        // The directory belongs to the whole process, so the old one is remembered and put back in
        // TearDown.
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(profile.path()); // the status file goes here
        Callback drop;
        // Callbacks left over from an earlier test would reach this window as if they were its
        // own. GetCallback returns 0 as long as it delivers one.
        while (CallbackQueue::Instance()->GetCallback(drop) == 0) {
        }
    }
    void TearDown() override
    {
        // The base tear-down runs while the profile is still the current directory, so relative
        // paths written at shutdown stay in it.
        ScriptHookTestOn<MainWindowContactsTest>::TearDown();
        std::filesystem::current_path(oldDir_);
    }

    std::filesystem::path oldDir_;
};

TEST_F(MainWindowContactScriptTest, ContactFileOpensAfterTheNoteScriptReReadTheContacts)
{
    RecordingUrlOpener opener;
    const std::string card = profile.file("card-ann.txt");
    ASSERT_TRUE(WriteFileBytes(card, "x"));
    // The card is set in memory alone. Once the script has re-read the phone book, no entry names
    // it any more.
    contacts.GetEntry("100")->file = card;
    // The note must open for the script to run, and the file option must be on for the card to
    // open after it.
    appSettings.frmContactPopup.ShowOnIncoming = true;
    appSettings.Contacts.OpenFileOnIncoming = true;
    appSettings.Scripts.OnContactNoteOpen = "note_open.lua";
    // The script writes a list of three in which Ann moves from first to last and has another
    // file, loads it, and then reports the name found for 100. Looking the contact up again after
    // the script would give "elsewhere", and using the old entry would read freed memory.
    script("note_open.lua",
           "local f = assert(io.open([[" + Paths::GetContactsFile() +
               "]], 'w'))\n"
               "f:write('{ \"Contacts\" : [ { \"description\" : \"Carl\", \"uri\" : \"300\" }, "
               "{ \"description\" : \"Dora\", \"uri\" : \"400\" }, "
               "{ \"description\" : \"Ann\", \"uri\" : \"100\", \"file\" : \"elsewhere\" } ] }')\n"
               "f:close()\n"
               "ReadContacts()\n"
               "note(GetContactName('100'))\n");
    // The call comes in through the queue, the way the engine reports it, so the window handles it
    // in its normal event processing.
    CallbackQueue::Instance()->ChangeCallState(Callback::CALL_STATE_INCOMING, "sip:100@127.0.0.1",
                                               "", 0, -1, "", "", -1, "", "", "PCMU");
    // qWaitFor keeps the event loop running, which the window needs to pick up the callback.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return frmMain->Session()->CurrentCall().state == Callback::CALL_STATE_INCOMING; },
        5000));
    EXPECT_EQ(seen(), std::vector<std::string>{"Ann"});
    // The path belongs to the contact as it was found when the call arrived.
    EXPECT_EQ(opener.files, std::vector<std::string>{card});
    EXPECT_EQ(child<QLabel>(frmMain, "lbl2ndPartyDesc")->text(), "Ann");
}

} // namespace
