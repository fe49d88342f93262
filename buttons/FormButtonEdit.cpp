/*
 * Sets up the editor dialog with only an object name and a title.
 */
#include "buttons/FormButtonEdit.h"

// Starts null; the constructor does not set it.
TfrmButtonEdit* frmButtonEdit = nullptr;

TfrmButtonEdit::TfrmButtonEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmButtonEdit");
    setWindowTitle("Edit button");
}
