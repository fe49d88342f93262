/*
 * Walks the CSV import wizard through its three pages: the separator, the size of the parsed
 * table, and the choice of columns. Each test writes a small file, opens the wizard on it with the
 * fixture's store and clicks Next until the last page finishes the import. Outcomes are read from
 * the page number, the dialog result, the recorded message boxes and the store's entries. The
 * store must announce its change before the result box appears.
 */
#include "contacts/Contacts.h"
#include "contacts/ui/FormContactsCsvImport.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/RecordingUrlOpener.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

class CsvImportTest : public ::testing::Test
{
  protected:
    void SetUp() override { wizard = std::make_unique<TfrmContactsCsvImport>(); }

    // Writes the same book.csv on each call, so a later call replaces the earlier file. It returns
    // a value, which is why the write is checked with EXPECT and not ASSERT.
    std::string Csv(const std::string& bytes)
    {
        const std::string path = dir.file("book.csv");
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }

    void Open(const std::string& path) { wizard->Open(path, &contacts); }
    void Next() { wizard->btnNext->click(); }
    // Page 0 to the last page.
    void ToLastPage()
    {
        // The first click parses the file with the separator on page 0, so a refused separator or
        // a bad file would stop the wizard there and fail the page check.
        Next();
        Next();
        ASSERT_EQ(wizard->Page(), 2);
    }

    std::vector<std::string> Items(QComboBox* combo) const
    {
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); i++)
            items.push_back(combo->itemText(i).toStdString());
        return items;
    }

    // Lists number 1 only; a contact that has just a second or third number shows up as an empty
    // string.
    std::vector<std::string> Uris() const
    {
        std::vector<std::string> uris;
        for (const Contacts::Entry& e : contacts.entries)
            uris.push_back(e.uri);
        return uris;
    }

    TempDir dir;
    FakeDialogs dialogs;
    Contacts contacts;
    // Declared last and so destroyed first, because it was handed the address of the store.
    std::unique_ptr<TfrmContactsCsvImport> wizard;
};

TEST_F(CsvImportTest, PagesAndButtons)
{
    Open(Csv("Name,Phone\nAnn,100\n"));
    EXPECT_FALSE(wizard->btnPrev->isVisible());
    EXPECT_EQ(wizard->btnNext->text(), "Next >");
    EXPECT_EQ(wizard->edFieldSeparator->toPlainText(), ",");
    Next();
    EXPECT_EQ(wizard->Page(), 1);
    EXPECT_TRUE(wizard->btnPrev->isVisible());
    // The header line counts as a row here, since skipping it is decided on the last page.
    EXPECT_EQ(wizard->edRows->text(), "2");
    EXPECT_EQ(wizard->edColumns->text(), "2");
    Next();
    EXPECT_EQ(wizard->btnNext->text(), "Finish");
    EXPECT_EQ(Items(wizard->cbDescriptionColumn),
              (std::vector<std::string>{"1: Name", "2: Phone"}));
    // Number lists start with "- none -", so their indexes are one higher than in the description
    // list. Phone is index 1 there and index 2 here, which is the value the other tests select.
    EXPECT_EQ(Items(wizard->cbNumberColumn2),
              (std::vector<std::string>{"- none -", "1: Name", "2: Phone"}));
    EXPECT_EQ(wizard->cbNumberColumn1->currentIndex(), 0);
    wizard->btnPrev->click();
    wizard->btnPrev->click();
    EXPECT_EQ(wizard->Page(), 0);
    EXPECT_FALSE(wizard->btnPrev->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
    wizard->close();
    // Closing the wizard before Finish counts as a rejection and leaves the store untouched.
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_TRUE(contacts.entries.empty());
}

struct SeparatorCase
{
    const char* separator;
    const char* box;
    const char* caption;
    Dialogs::Icon icon;
};

// Stable test names: the default would print the pointers' bytes.
void PrintTo(const SeparatorCase& c, std::ostream* os)
{
    *os << "separator";
    // The cast to unsigned char keeps bytes above 127 from printing as negative numbers. ";;"
    // prints as "separator_59_59" and an empty separator as plain "separator".
    for (const char* p = c.separator; *p; p++)
        *os << "_" << static_cast<int>(static_cast<unsigned char>(*p));
}

class CsvSeparatorTest : public CsvImportTest, public ::testing::WithParamInterface<SeparatorCase>
{
};

TEST_P(CsvSeparatorTest, RefusedSeparatorsStayOnTheFirstPage)
{
    // The second line has text right after a closing quote, which fails to parse once ";" is
    // accepted as the separator. The other separators are refused before parsing.
    Open(Csv("a;b\n\"x\"y;1\n"));
    wizard->edFieldSeparator->setPlainText(QString::fromUtf8(GetParam().separator));
    Next();
    EXPECT_EQ(wizard->Page(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // Only the start is compared, because the rest of the parse message holds the path in the
    // temporary folder.
    EXPECT_EQ(dialogs.boxes[0].text.substr(0, std::string(GetParam().box).size()), GetParam().box);
    EXPECT_EQ(dialogs.boxes[0].caption, GetParam().caption);
    EXPECT_EQ(dialogs.boxes[0].icon, GetParam().icon);
    wizard->close();
}

// Two characters are refused with the same text as none at all. Only the parse failure has a
// caption and an icon.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvSeparatorTest,
    ::testing::Values(SeparatorCase{"", "Enter separator first!", "", Dialogs::Icon::None},
                      SeparatorCase{";;", "Enter separator first!", "", Dialogs::Icon::None},
                      SeparatorCase{"\"", "Double-quote is not allowed as a separator.", "",
                                    Dialogs::Icon::None},
                      SeparatorCase{";", "Failed to parse ", "Import contacts from CSV file",
                                    Dialogs::Icon::Error}));

TEST_F(CsvImportTest, UnreadableFileNamesTheFileAndTheReason)
{
    Open(dir.file("missing.csv"));
    Next();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Failed to parse " + dir.file("missing.csv") + ".\nCould not open file.");
}

TEST_F(CsvImportTest, TabSeparatedFile)
{
    Open(Csv("Ann\t100\nBob\t200\n"));
    // The default comma has to go first, because the field must hold exactly one character.
    wizard->edFieldSeparator->clear();
    wizard->edFieldSeparator->setFocus();
    // In most fields Tab moves the focus, but here it has to be typed into the text.
    QTest::keyClick(wizard->edFieldSeparator, Qt::Key_Tab);
    ASSERT_EQ(wizard->edFieldSeparator->toPlainText(), "\t");
    ToLastPage();
    // Skipping the first row is on by default, and this file has no header, so Ann would be lost.
    wizard->chbSkipFirstRow->setChecked(false);
    wizard->cbNumberColumn1->setCurrentIndex(2);
    Next();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(Uris(), (std::vector<std::string>{"100", "200"}));
    EXPECT_EQ(contacts.entries[1].description, "Bob");
}

TEST_F(CsvImportTest, OneRowFileWithAndWithoutHeader)
{
    Open(Csv("Ann,100\n"));
    ToLastPage();
    wizard->cbNumberColumn1->setCurrentIndex(2);
    Next();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // The only row was taken for a header, so there is nothing to import. The wizard stays open,
    // and clearing the box and clicking again is enough to import it.
    EXPECT_EQ(dialogs.boxes[0].text, "Failed to update contacts.");
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Error);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(contacts.entries.empty());
    wizard->chbSkipFirstRow->setChecked(false);
    Next();
    // The failure box from the first try is still recorded, so the last one is read.
    EXPECT_EQ(dialogs.boxes.back().text, "Added 1, skipped 0 contact(s).");
    EXPECT_EQ(dialogs.boxes.back().icon, Dialogs::Icon::Information);
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(Uris(), std::vector<std::string>{"100"});
}

TEST_F(CsvImportTest, NumberColumnNeeded)
{
    Open(Csv("Name,Phone\nAnn,100\n"));
    ToLastPage();
    Next();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Select at least one column for numbers");
    EXPECT_TRUE(wizard->isVisible());
    // Number 2 only: accepted, and an empty number 1 is never a duplicate.
    wizard->cbNumberColumn2->setCurrentIndex(2);
    Next();
    // Imports the same file again. Its "100" is already stored as a second number, yet the row is
    // added, because only number 1 of a row is tested for duplicates.
    Open(Csv("Name,Phone\nAnn,100\n"));
    ToLastPage();
    wizard->cbNumberColumn2->setCurrentIndex(2);
    Next();
    ASSERT_EQ(contacts.entries.size(), 2u);
    EXPECT_EQ(contacts.entries[1].uri, "");
    EXPECT_EQ(contacts.entries[1].uri2, "100");
}

TEST_F(CsvImportTest, DuplicatesOfNumberOneAgainstTheStoreAndTheRowsBefore)
{
    Contacts::Entry existing;
    existing.description = "Known";
    // Held as a third number, so Carl's 300 is a duplicate only if all numbers of the stored
    // contacts are compared.
    existing.uri3 = "300";
    contacts.entries.push_back(existing);
    const std::string path =
        Csv("Name,Phone,Company\nAnn,100,A\nAnn again,100,B\nCarl,300,C\nNo number,,D\n");
    // The first run adds Ann and the row without a number, and skips the second Ann and Carl. In
    // the second run Ann is known as well, so only the row without a number is added: 1 added, 3
    // skipped.
    for (int run = 0; run < 2; run++) {
        Open(path);
        ToLastPage();
        wizard->cbNumberColumn1->setCurrentIndex(2);
        wizard->cbCompanyColumn->setCurrentIndex(3);
        Next();
        EXPECT_EQ(wizard->result(), QDialog::Accepted);
    }
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "Added 2, skipped 2 contact(s).");
    EXPECT_EQ(dialogs.boxes[1].text, "Added 1, skipped 3 contact(s).");
    // New rows go to the end in file order: the known contact, Ann, then the row without a number
    // from each run.
    EXPECT_EQ(Uris(), (std::vector<std::string>{"", "100", "", ""}));
    // Of two rows with the same number the first one wins, so the company is A and not B.
    EXPECT_EQ(contacts.entries[1].company, "A");
    EXPECT_EQ(contacts.entries[3].description, "No number");
}

// Pointers into the list (the note pop-up's, the main window's) are dropped
// on the store's notification: it must come before the result box, which
// keeps events running while the list has moved. The room made for the new
// rows moves the entries even when every row turns out to be a duplicate.
struct NoticeCase
{
    const char* name;
    bool numberKnown; // the store already holds the file's number
    const char* box;
};

void PrintTo(const NoticeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvImportNoticeTest : public CsvImportTest, public ::testing::WithParamInterface<NoticeCase>
{
};

TEST_P(CsvImportNoticeTest, ObserversHearOfTheChangeBeforeTheResultBox)
{
    QObject recorder;
    // Starts at a value other than 0, so the test also fails if no notice comes at all.
    size_t boxesAtNotice = 99;
    if (GetParam().numberKnown) {
        Contacts::Entry known;
        known.uri = "100";
        contacts.entries.push_back(known);
    }
    // The recorder is the connection's context, so the link to the local variables ends with it.
    QObject::connect(&contacts.notifier, &ChangeNotifier::changed, &recorder,
                     [&] { boxesAtNotice = dialogs.boxes.size(); });
    Open(Csv("Ann,100\n"));
    ToLastPage();
    wizard->chbSkipFirstRow->setChecked(false);
    wizard->cbNumberColumn1->setCurrentIndex(2);
    Next();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    // No box had been shown when the notice came, so the observers heard of it first.
    EXPECT_EQ(boxesAtNotice, 0u);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, GetParam().box);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvImportNoticeTest,
    ::testing::Values(NoticeCase{"RowAdded", false, "Added 1, skipped 0 contact(s)."},
                      NoticeCase{"EveryRowADuplicate", true, "Added 0, skipped 1 contact(s)."}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

TEST_F(CsvImportTest, FormatLinkOpensThroughTheOpener)
{
    RecordingUrlOpener opener;
    wizard->lblInfo2Click();
    ASSERT_EQ(opener.urls.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the scheme
    // and leaves the rest of the address free.
    EXPECT_EQ(opener.urls[0].rfind("https://", 0), 0u);
}

} // namespace
