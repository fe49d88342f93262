/*
 * Shows the contacts window on a store of five contacts and works it through its menu handlers,
 * filter field and list. Results are read from the list model, the store, the written file and the
 * vectors that collect calls and messages. Add and Edit open a modal editor through a global
 * pointer, so a test must queue its answers before it calls the handler. The fixture sets that
 * pointer before the window exists and clears it after the window is gone.
 */
#include "config/WholeFile.h"
#include "contacts/Contacts.h"
#include "contacts/ui/FormContactEditor.h"
#include "contacts/ui/FormContacts.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Numbers left out become empty strings, which stand for a number the contact does not have.
Contacts::Entry Contact(const char* description, const char* uri, const char* uri2 = "",
                        const char* uri3 = "")
{
    Contacts::Entry e;
    e.description = description;
    e.uri = uri;
    e.uri2 = uri2;
    e.uri3 = uri3;
    return e;
}

class ContactsWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Deleting, adding and editing write the contacts file, so it has to lie in the temporary
        // folder.
        contacts.SetFilename(dir.file("contacts.json"));
        // Put in unsorted on purpose of the checks below: "Anna Smith" stands ahead of "ANNA Big"
        // until an add sorts the list.
        contacts.entries.push_back(Contact("Anna Smith", "100"));
        contacts.entries.push_back(Contact("ANNA Big", "101", "", "sip:5123@host"));
        contacts.entries.push_back(Contact("Bob", "R&D 200", "201"));
        Contacts::Entry noted = Contact("Carl", "300");
        noted.note = "owes a bicycle";
        noted.company = "Acme Works";
        contacts.entries.push_back(noted);
        // The one contact without a number, and the one whose name starts outside ASCII.
        contacts.entries.push_back(Contact("Émile", ""));
        editor = std::make_unique<TfrmContactEditor>();
        // The window reaches the editor through this global, so it must be set before Add or Edit
        // runs.
        frmContactEditor = editor.get();
        form = std::make_unique<TfrmContacts>(
            nullptr, [this](const AnsiString& n) { calls.push_back(n); }, contacts);
        form->onMessage = [this](const AnsiString& n) { messages.push_back(n); };
        form->resize(240, 300);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override
    {
        // The window goes first, while the editor and the store still exist. The global is then
        // cleared so that it does not outlast the editor, which is destroyed with the fixture.
        form.reset();
        frmContactEditor = nullptr;
    }

    // Reads the model and not the store, so it gives only the rows the filter lets through, in the
    // order listed.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        QAbstractItemModel* m = form->lvContacts->model();
        for (int i = 0; i < m->rowCount(); i++)
            shown.push_back(m->data(m->index(i, 0)).toString().toStdString());
        return shown;
    }

    // Finds the first row with exactly this text, or gives -1 if the filter hides it or it does
    // not exist.
    int RowOf(const std::string& description) const
    {
        const auto shown = Shown();
        for (size_t i = 0; i < shown.size(); i++)
            if (shown[i] == description)
                return static_cast<int>(i);
        return -1;
    }

    void Select(const std::string& description) { form->lvContacts->selectRow(RowOf(description)); }

    // Takes the number from each action's data, because Qt reads an ampersand in the visible text
    // as a shortcut mark. The data holds "R&D 200" unchanged.
    std::vector<std::string> Captions(QMenu* menu) const
    {
        std::vector<std::string> captions;
        for (QAction* a : menu->actions())
            captions.push_back(a->data().toString().toStdString());
        return captions;
    }

    // Answers the modal editor once it is open, then Start returns.
    void WhenEditorOpens(std::function<void(TfrmContactEditor&)> act)
    {
        // A zero timer fires once an event loop runs, here the one inside the modal editor, so
        // this must be called before the handler that opens it. The function is copied into the
        // lambda because the caller's argument is gone by then.
        QTimer::singleShot(0, editor.get(), [this, act] { act(*editor); });
    }

    TempDir dir;
    Contacts contacts;
    std::unique_ptr<TfrmContactEditor> editor;
    std::unique_ptr<TfrmContacts> form;
    std::vector<AnsiString> calls, messages;
};

struct ContactFilterCase
{
    const char* name;
    const char* filter;
    bool useNote;
    std::vector<std::string> shown;
};

void PrintTo(const ContactFilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContactFilterTest : public ContactsWindowTest,
                          public ::testing::WithParamInterface<ContactFilterCase>
{
};

TEST_P(ContactFilterTest, Filters)
{
    // Set ahead of the text, so that the text change filters with the flag already in force.
    form->SetFilterUsingNote(GetParam().useNote);
    form->edFilter->setText(QString::fromUtf8(GetParam().filter));
    EXPECT_EQ(Shown(), GetParam().shown);
}

// The filter looks in the description, the numbers and the company, and in the note only on
// request. OneSpace shows that a blank is searched for and not trimmed: Bob matches by "R&D 200"
// and Carl by "Acme Works", while Émile has no blank anywhere. Case is ignored for ASCII letters,
// but "é" does not find "É".
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactFilterTest,
    ::testing::Values(
        ContactFilterCase{"Empty", "", false, {"Anna Smith", "ANNA Big", "Bob", "Carl", "Émile"}},
        ContactFilterCase{"IgnoresCase", "anna", false, {"Anna Smith", "ANNA Big"}},
        ContactFilterCase{"OneSpace", " ", false, {"Anna Smith", "ANNA Big", "Bob", "Carl"}},
        ContactFilterCase{"InsideUri3", "123", false, {"ANNA Big"}},
        ContactFilterCase{"Company", "acme", false, {"Carl"}},
        ContactFilterCase{"NoteOff", "bicycle", false, {}},
        ContactFilterCase{"NoteOn", "bicycle", true, {"Carl"}},
        ContactFilterCase{"AccentedLetter", "émile", false, {}},
        ContactFilterCase{"Uri2", "201", false, {"Bob"}}),
    [](const ::testing::TestParamInfo<ContactFilterCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(ContactsWindowTest, MenuHasOneItemPerNumberTakenFromItsData)
{
    // With no row selected, only Add has something to work on.
    form->popupContactListPopup();
    EXPECT_FALSE(form->miCall->isEnabled());
    EXPECT_FALSE(form->miEdit->isEnabled());
    EXPECT_FALSE(form->miDelete->isEnabled());
    EXPECT_TRUE(form->miAdd->isEnabled());

    Select("Bob");
    form->popupContactListPopup();
    ASSERT_TRUE(form->miCall->isEnabled());
    EXPECT_EQ(Captions(form->miCall), (std::vector<std::string>{"R&D 200", "201"}));
    // Opened again: rebuilt, not added to.
    form->popupContactListPopup();
    ASSERT_EQ(form->miCall->actions().size(), 2);
    form->miCall->actions()[0]->trigger();
    form->miMessage->actions()[1]->trigger();
    EXPECT_EQ(calls, std::vector<AnsiString>{"R&D 200"});
    EXPECT_EQ(messages, std::vector<AnsiString>{"201"});

    Select("Émile");
    form->popupContactListPopup();
    // A contact without numbers leaves the submenus enabled but empty.
    EXPECT_TRUE(form->miCall->isEnabled());
    EXPECT_TRUE(form->miMessage->isEnabled());
    EXPECT_TRUE(form->miCall->actions().isEmpty());
}

TEST_F(ContactsWindowTest, DoubleClickCallsTheMainNumber)
{
    for (const char* name : {"ANNA Big", "Émile"}) {
        const QRect cell =
            form->lvContacts->visualRect(form->lvContacts->model()->index(RowOf(name), 0));
        // The plain click selects the row before the double click, as happens with a real mouse.
        QTest::mouseClick(form->lvContacts->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(form->lvContacts->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // A contact without a number still reaches the call handler, with an empty string.
    EXPECT_EQ(calls, (std::vector<AnsiString>{"101", ""}));
}

TEST_F(ContactsWindowTest, DeleteRemovesAtOnceAndWrites)
{
    Select("Bob");
    form->miDeleteClick();
    // Deleting keeps the order of the remaining contacts, unlike adding, which sorts them.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Anna Smith", "ANNA Big", "Carl", "Émile"}));
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(contacts.GetFilename(), bytes), 0);
    // The raw bytes are searched, so the name must be gone from the file itself and not just from
    // the list.
    EXPECT_EQ(bytes.find("Bob"), std::string::npos);
    EXPECT_NE(bytes.find("Carl"), std::string::npos);
    // Nothing selected after the rebuild: nothing more goes.
    form->miDeleteClick();
    EXPECT_EQ(contacts.entries.size(), 4u);
}

TEST_F(ContactsWindowTest, AddShowsTheContactAtItsSortedPlace)
{
    WhenEditorOpens([](TfrmContactEditor& e) {
        QTest::keyClicks(e.edDescription, "Bea");
        e.btnApply->click();
    });
    form->miAddClick();
    // The add has sorted the whole list: "ANNA Big" moves ahead of "Anna Smith", and Émile stays
    // behind the ASCII names.
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"ANNA Big", "Anna Smith", "Bea", "Bob", "Carl", "Émile"}));
    // A second store reads the file back, which proves that all six contacts were written and can
    // be loaded.
    Contacts reread;
    reread.SetFilename(contacts.GetFilename());
    ASSERT_EQ(reread.Read(), 0);
    EXPECT_EQ(reread.entries.size(), 6u);

    WhenEditorOpens([](TfrmContactEditor& e) {
        QTest::keyClicks(e.edDescription, "Zed");
        e.btnCancel->click();
    });
    form->miAddClick();
    // Cancel drops the new contact: the count stays at the five from the start plus Bea.
    EXPECT_EQ(contacts.entries.size(), 6u);
}

TEST_F(ContactsWindowTest, EditChangesTheStoreEntry)
{
    Select("Carl");
    WhenEditorOpens([](TfrmContactEditor& e) {
        e.edDescription->setText("Aaron");
        e.btnApply->click();
    });
    form->miEditClick();
    EXPECT_EQ(Shown().front(), "Aaron");
    // Sorting has moved the renamed contact to the front, and Carl's note shows that it is the
    // same entry edited in place.
    EXPECT_EQ(contacts.entries[0].note, "owes a bicycle");
}

// The file watch reads the file again while the editor is open: the entry
// it was given is gone with the old list and must not be written through.
TEST_F(ContactsWindowTest, StoreChangeWhileEditingClosesTheEditorUnconfirmed)
{
    // Gives the read below a file with the same five contacts.
    ASSERT_EQ(contacts.Write(), 0);
    Select("Carl");
    WhenEditorOpens([this](TfrmContactEditor& e) {
        e.edDescription->setText("Changed");
        contacts.Read(); // replaces every entry
        EXPECT_FALSE(e.isVisible());
        e.btnApply->click();
    });
    // Returns only when the editor has closed, so the queued steps run inside this call.
    form->miEditClick();
    EXPECT_FALSE(editor->confirmed);
    EXPECT_EQ(RowOf("Changed"), -1);
    // Carl is back from the file, with nothing of the typed name.
    EXPECT_NE(RowOf("Carl"), -1);
}

TEST_F(ContactsWindowTest, EnterInTheFilterSelectsTheFirstRow)
{
    form->activateWindow();
    // A widget reports focus only in an active window, so the last check depends on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->edFilter->setFocus();
    // No row matches, so Enter must cope with an empty list and select nothing.
    QTest::keyClicks(form->edFilter, "zzz");
    QTest::keyClick(form->edFilter, Qt::Key_Return);
    EXPECT_FALSE(form->lvContacts->selectionModel()->hasSelection());
    form->edFilter->clear();
    QTest::keyClicks(form->edFilter, "bob");
    QTest::keyClick(form->edFilter, Qt::Key_Return);
    ASSERT_TRUE(form->lvContacts->selectionModel()->hasSelection());
    EXPECT_TRUE(form->lvContacts->hasFocus());
}

TEST_F(ContactsWindowTest, ColumnAndRegistration)
{
    EXPECT_EQ(form->lvContacts->columnWidth(0), 228);
    form->ScaleColumnWidths(150);
    // 150 percent of 228 is 342.
    EXPECT_EQ(form->lvContacts->columnWidth(0), 342);
    EXPECT_TRUE(form->lvContacts->horizontalHeader()->isHidden());
    EXPECT_EQ(form->lvContacts->model()->headerData(0, Qt::Horizontal).toString(), "Description");
    EXPECT_EQ(contacts.notifier.CountWatchers(), 1);
    // Destroying the window must end its watch on the store; the notice sent at the end would
    // otherwise reach a dead object. The reset in TearDown then finds an empty pointer and does
    // nothing.
    form.reset();
    EXPECT_EQ(contacts.notifier.CountWatchers(), 0);
    emit contacts.notifier.changed();
}

} // namespace
