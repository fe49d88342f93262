/*
 * Names and titles an empty dialog; frmContactEditor is not set by constructing one.
 */
#include "contacts/FormContactEditor.h"

TfrmContactEditor* frmContactEditor = nullptr;

TfrmContactEditor::TfrmContactEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmContactEditor");
    setWindowTitle("Add/edit contact");
}
