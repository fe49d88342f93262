#pragma once

#include "contacts/ui/CsvWizard.h"
#include "platform/qt/FormSlot.h"

class QCheckBox;
class QComboBox;

// The wizard that converts the table of a CSV file into JSON text in one of
// three shapes, numbers optionally as JSON numbers. Nothing in the program
// opens it; Start is its entry point. After an Accepted close jsonText
// holds the document.
class TfrmContactCsvImport : public CsvWizard
{
  public:
    explicit TfrmContactCsvImport(QWidget* parent = nullptr);

    // Converts the file, modally.
    void Start(const AnsiString& fileName);
    // Start without waiting: the wizard opens window-modal.
    void Open(const AnsiString& fileName);

    AnsiString jsonText;

    QComboBox* cbJsonStyle = nullptr;
    QCheckBox* chbExtractNumbers = nullptr;
    QComboBox* cbDecimalSeparator = nullptr;

  protected:
    void Finish() override;

  private:
    void Prepare(const AnsiString& fileName);
};

extern FormSlot<TfrmContactCsvImport> frmContactCsvImport;
