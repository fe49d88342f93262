// The main window's data files: buttons, contacts and call history.
#include "app/FormMain.h"

#include <QComboBox>

#include "config/Settings.h"
#include "contacts/FormContactPopup.h"

void TfrmMain::LoadContactsAndHistory() {}

void TfrmMain::WriteDataFiles()
{
    if (frmContactPopup)
        frmContactPopup->close();
}

void TfrmMain::UpdateCallUriHistory()
{
    cbCallURI->clear();
    cbCallURI->clearEditText();
}
