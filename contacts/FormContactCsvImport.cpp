/*
 * Names and titles an empty dialog; constructing one does not set frmContactCsvImport.
 */
#include "contacts/FormContactCsvImport.h"

TfrmContactCsvImport* frmContactCsvImport = nullptr;

TfrmContactCsvImport::TfrmContactCsvImport(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmContactCsvImport");
    setWindowTitle("Convert CSV to JSON");
}
