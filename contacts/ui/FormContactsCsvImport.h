#pragma once

#include "contacts/Contacts.h"
#include "contacts/ui/CsvWizard.h"
#include "platform/qt/FormSlot.h"

class QCheckBox;
class QComboBox;

// The modal wizard "Import contacts from CSV file": the rows of a CSV file
// become phone-book entries appended to the store. The result is Accepted
// exactly when the generation ran to its end.
class TfrmContactsCsvImport : public CsvWizard
{
  public:
    explicit TfrmContactsCsvImport(QWidget* parent = nullptr);

    // Imports from the file into store, modally.
    void Start(const AnsiString& fileName, Contacts* store);
    // Start without waiting: the wizard opens window-modal.
    void Open(const AnsiString& fileName, Contacts* store);

    // Appends the rows and then tells the store's watchers (even when
    // every row was skipped: the list may have moved); 0, or 1 when a header
    // row was to be skipped from a file of fewer than two rows (nothing
    // added, nobody told).
    int Generate();

    QComboBox* cbDescriptionColumn = nullptr;
    QComboBox* cbCompanyColumn = nullptr;
    QComboBox* cbNumberColumn1 = nullptr;
    QComboBox* cbNumberColumn2 = nullptr;
    QComboBox* cbNumberColumn3 = nullptr;
    QCheckBox* chbSkipFirstRow = nullptr;
    QCheckBox* chbSkipDuplicatedNumbers = nullptr;

  protected:
    void ReadCsvPageDone() override;
    void Finish() override;

  private:
    void Prepare(const AnsiString& fileName, Contacts* store);

    Contacts* contacts_ = nullptr;
};

extern FormSlot<TfrmContactsCsvImport> frmContactsCsvImport;
