/*
 * Adds the last page of the CSV wizard and turns the rows held by the shared base into JSON text.
 * Start and Open both go through Prepare, which sets the file name and returns to the first page;
 * they differ in whether the call waits for the dialog to close. Finish hands the rows and the
 * page's choices to CsvRowsToJson and accepts the dialog only when that succeeds.
 */
#include "contacts/ui/FormContactCsvImport.h"

#include "contacts/ui/CsvToJson.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

FormSlot<TfrmContactCsvImport> frmContactCsvImport;

TfrmContactCsvImport::TfrmContactCsvImport(QWidget* parent)
    : CsvWizard(parent, "frmContactCsvImport", "Import contacts from CSV file")
{
    auto* tsGenerateJson = new QWidget(pcWizard);
    tsGenerateJson->setObjectName("tsGenerateJson");
    auto* page = new QVBoxLayout(tsGenerateJson);
    page->addWidget(NewPageHeading("Generate JSON", tsGenerateJson));
    auto* form = new QFormLayout();
    cbJsonStyle = new QComboBox(tsGenerateJson);
    cbJsonStyle->setObjectName("cbJsonStyle");
    // The position in this list is the style number Finish passes on, so reordering the items
    // changes which shape is produced.
    cbJsonStyle->addItems({"Properties (first CSV line = header)",
                           "Column arrays (first CSV line = header)", "Row arrays"});
    cbJsonStyle->setCurrentIndex(0);
    form->addRow("Style", cbJsonStyle);
    page->addLayout(form);
    chbExtractNumbers = new QCheckBox("Extract numbers from CSV fields", tsGenerateJson);
    chbExtractNumbers->setObjectName("chbExtractNumbers");
    chbExtractNumbers->setChecked(true);
    page->addWidget(chbExtractNumbers);
    auto* separator = new QFormLayout();
    cbDecimalSeparator = new QComboBox(tsGenerateJson);
    cbDecimalSeparator->setObjectName("cbDecimalSeparator");
    cbDecimalSeparator->addItems({".", ","});
    cbDecimalSeparator->setCurrentIndex(0);
    separator->addRow("Decimal separator", cbDecimalSeparator);
    page->addLayout(separator);
    page->addStretch(1);
    // Mouse and keyboard alike toggle the box.
    connect(chbExtractNumbers, &QCheckBox::toggled, this,
            [this](bool on) { cbDecimalSeparator->setEnabled(on); });
    AddLastPage(tsGenerateJson);
    resize(318, 244);
}

void TfrmContactCsvImport::Prepare(const AnsiString& fileName)
{
    csvFileName = fileName;
    setResult(QDialog::Rejected);
    Restart();
}

void TfrmContactCsvImport::Start(const AnsiString& fileName)
{
    Prepare(fileName);
    exec();
}

void TfrmContactCsvImport::Open(const AnsiString& fileName)
{
    Prepare(fileName);
    open();
}

void TfrmContactCsvImport::Finish()
{
    const QString separatorText = cbDecimalSeparator->currentText();
    // The list holds only "." and ",", so the narrowing to char loses nothing; with no current
    // item the separator is ".".
    const char separator =
        separatorText.isEmpty() ? '.' : static_cast<char>(separatorText.at(0).unicode());
    std::string json;
    std::string error;
    if (CsvRowsToJson(rows, cbJsonStyle->currentIndex(), chbExtractNumbers->isChecked(), separator,
                      json, error) != 0) {
        ShowBox("Failed to generate JSON.\n" + error, static_cast<int>(Dialogs::Icon::Error),
                false);
        // The dialog stays open and jsonText keeps its old value, so the user can change the
        // choices and finish again.
        return;
    }
    jsonText = json;
    accept();
}
