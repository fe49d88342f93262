/*
 * A separate window even with a parent; left open, it does not keep the application running.
 */
#include "contacts/FormContactPopup.h"

TfrmContactPopup* frmContactPopup = nullptr;

TfrmContactPopup::TfrmContactPopup(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("frmContactPopup");
    setWindowTitle("Contact note");
    setAttribute(Qt::WA_QuitOnClose, false);
}
