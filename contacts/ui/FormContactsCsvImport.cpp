/*
 * Turns the rows held by the CSV wizard into phone-book entries. Start and Open both go through
 * Prepare, which stores the file name and the target store and restarts the wizard.
 * ReadCsvPageDone fills the column lists from the first row, then Finish checks the choice and has
 * Generate append the entries. The list positions link these steps: Generate works out the CSV
 * column from them, so both must agree on where "- none -" stands.
 */
#include "contacts/ui/FormContactsCsvImport.h"

#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <array>
#include <cstdio>

FormSlot<TfrmContactsCsvImport> frmContactsCsvImport;

TfrmContactsCsvImport::TfrmContactsCsvImport(QWidget* parent)
    : CsvWizard(parent, "frmContactsCsvImport", "Import contacts from CSV file")
{
    auto* tsGenerateJson = new QWidget(pcWizard);
    tsGenerateJson->setObjectName("tsGenerateJson");
    auto* page = new QVBoxLayout(tsGenerateJson);
    page->addWidget(NewPageHeading("Generate phone book entries", tsGenerateJson));
    auto* form = new QFormLayout();
    auto list = [&](const char* label, const char* name) {
        auto* combo = new QComboBox(tsGenerateJson);
        combo->setObjectName(name);
        form->addRow(label, combo);
        return combo;
    };
    cbDescriptionColumn = list("Description column", "cbDescriptionColumn");
    cbCompanyColumn = list("Company column", "cbCompanyColumn");
    cbNumberColumn1 = list("Number/URI 1 column", "cbNumberColumn1");
    cbNumberColumn2 = list("Number/URI 2 column", "cbNumberColumn2");
    cbNumberColumn3 = list("Number/URI 3 column", "cbNumberColumn3");
    page->addLayout(form);
    chbSkipFirstRow = new QCheckBox("Skip first row (first row is a header)", tsGenerateJson);
    chbSkipFirstRow->setObjectName("chbSkipFirstRow");
    chbSkipFirstRow->setChecked(true);
    chbSkipDuplicatedNumbers =
        new QCheckBox("Skip duplicated numbers (number #1 only)", tsGenerateJson);
    chbSkipDuplicatedNumbers->setObjectName("chbSkipDuplicatedNumbers");
    chbSkipDuplicatedNumbers->setChecked(true);
    page->addWidget(chbSkipFirstRow);
    page->addWidget(chbSkipDuplicatedNumbers);
    page->addStretch(1);
    AddLastPage(tsGenerateJson);
    resize(316, 278);
}

void TfrmContactsCsvImport::Prepare(const AnsiString& fileName, Contacts* store)
{
    csvFileName = fileName;
    contacts_ = store;
    // The form can be run again, and an Accepted left by an earlier run must not be taken for the
    // result of this one.
    setResult(QDialog::Rejected);
    Restart();
}

void TfrmContactsCsvImport::Start(const AnsiString& fileName, Contacts* store)
{
    Prepare(fileName, store);
    exec();
}

// Returns while the wizard is still open, so the store must outlive the dialog and not just this
// call: contacts_ is a plain pointer that Generate uses later.
void TfrmContactsCsvImport::Open(const AnsiString& fileName, Contacts* store)
{
    Prepare(fileName, store);
    open();
}

void TfrmContactsCsvImport::ReadCsvPageDone()
{
    std::array<QComboBox*, 5> lists = {cbDescriptionColumn, cbCompanyColumn, cbNumberColumn1,
                                       cbNumberColumn2, cbNumberColumn3};
    for (QComboBox* combo : lists) {
        combo->clear();
        // The four optional lists get "- none -" at index 0, which shifts their columns by one.
        // The description list has no such item, so its index is the column itself.
        if (combo != cbDescriptionColumn)
            combo->addItem("- none -");
    }
    if (!rows.empty()) {
        for (size_t i = 0; i < rows[0].size(); i++) {
            // Labels count from 1: a first row "Name,Phone" gives "1: Name" and "2: Phone". Only
            // the first row is looked at, so fields beyond its length in later rows can't be
            // chosen.
            const QString item = QString::number(i + 1) + ": " + QString::fromStdString(rows[0][i]);
            for (QComboBox* combo : lists)
                combo->addItem(item);
        }
    }
    for (QComboBox* combo : lists)
        combo->setCurrentIndex(0);
}

int TfrmContactsCsvImport::Generate()
{
    const size_t first = chbSkipFirstRow->isChecked() ? 1 : 0;
    // With a header to skip, one row alone leaves nothing to import and counts as a failure.
    // Without that option an empty file passes and reports 0 added.
    if (first == 1 && rows.size() < 2)
        return 1;
    if (!contacts_)
        return 1;
    const int description = cbDescriptionColumn->currentIndex();
    // Undoes the shift made by "- none -": index 0 becomes -1, which field() turns into an empty
    // text, and index 3 becomes column 2.
    const int number1 = cbNumberColumn1->currentIndex() - 1;
    const int number2 = cbNumberColumn2->currentIndex() - 1;
    const int number3 = cbNumberColumn3->currentIndex() - 1;
    const int company = cbCompanyColumn->currentIndex() - 1;
    // Rows may differ in length, so a column past the end of a short row gives an empty text
    // instead of reading outside it.
    auto field = [](const CsvRow& row, int column) {
        return column >= 0 && static_cast<size_t>(column) < row.size()
                   ? row[static_cast<size_t>(column)]
                   : AnsiString();
    };
    const bool skipDuplicates = chbSkipDuplicatedNumbers->isChecked();
    int added = 0;
    int skipped = 0;
    // Makes room for the worst case, where no row is skipped, so the list moves at most once and
    // not during the loop: 40 entries and 10 rows reserve 50.
    contacts_->entries.reserve(contacts_->entries.size() + rows.size());
    for (size_t r = first; r < rows.size(); r++) {
        const CsvRow& row = rows[r];
        Contacts::Entry entry;
        entry.description = field(row, description);
        entry.uri = field(row, number1);
        entry.uri2 = field(row, number2);
        entry.uri3 = field(row, number3);
        entry.company = field(row, company);
        // Asks the store as it stands, with the earlier rows of this file already appended. Only
        // the first number is looked up; uri2 and uri3 play no part.
        if (skipDuplicates && contacts_->GetEntry(entry.uri)) {
            skipped++;
            continue;
        }
        contacts_->entries.push_back(std::move(entry));
        added++;
    }
    // Holders of entry pointers (the note pop-up, the main window) must drop
    // them now: the room made above may have moved every entry, whether or
    // not a row was added, and the result box below keeps events running, so
    // a call or a script could reach a pointer into the old list.
    emit contacts_->notifier.changed();
    char text[96];
    std::snprintf(text, sizeof text, "Added %d, skipped %d contact(s).", added, skipped);
    ShowBox(text, static_cast<int>(Dialogs::Icon::Information), false);
    return 0;
}

void TfrmContactsCsvImport::Finish()
{
    // Index 0 is "- none -" and -1 an empty list, so both count as no choice. The wizard stays
    // open for another try.
    if (cbNumberColumn1->currentIndex() <= 0 && cbNumberColumn2->currentIndex() <= 0 &&
        cbNumberColumn3->currentIndex() <= 0) {
        ShowBox("Select at least one column for numbers", static_cast<int>(Dialogs::Icon::None),
                true);
        return;
    }
    if (Generate() != 0) {
        ShowBox("Failed to update contacts.", static_cast<int>(Dialogs::Icon::Error), false);
        return;
    }
    accept();
}
