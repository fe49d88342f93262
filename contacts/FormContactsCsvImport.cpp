/*
 * Builds the dialog with just an object name and a caption; no child widgets are added.
 */
#include "contacts/FormContactsCsvImport.h"

TfrmContactsCsvImport* frmContactsCsvImport = nullptr;

TfrmContactsCsvImport::TfrmContactsCsvImport(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmContactsCsvImport");
    setWindowTitle("Import contacts from CSV file");
}
