// The main window's calls into the phone book and the history windows: the
// contact editor, the note pop-up, the contact's file, the CSV import and the
// history page's activity.
#include "app/FormMain.h"
#include "app/Globals.h"
#include "config/Log.h"
#include "config/Settings.h"
#include "contacts/ui/FormContactEditor.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/FormContactsCsvImport.h"
#include "contacts/ui/FormHistory.h"
#include "platform/UrlOpener.h"

#include <QTabWidget>

void TfrmMain::AddOrEditContact(const AnsiString& uri)
{
    if (!frmContactEditor)
        return;
    const bool separate = appSettings.Contacts.StoreNoteInSeparateFile;
    if (Contacts::Entry* found = contacts.GetEntry(uri)) {
        frmContactEditor->Start(*found, separate, &contacts);
        if (!frmContactEditor->confirmed)
            return;
    } else {
        Contacts::Entry entry;
        entry.uri = uri;
        frmContactEditor->Start(entry, separate, nullptr);
        if (!frmContactEditor->confirmed)
            return;
        contacts.entries.push_back(std::move(entry));
    }
    contacts.Sort();
    emit contacts.notifier.changed();
    contacts.Write();
}

void TfrmMain::ShowContactNote(Contacts::Entry* entry)
{
    if (!frmContactPopup || !entry)
        return;
    const bool separate = appSettings.Contacts.StoreNoteInSeparateFile;
    if (frmContactPopup->IsNoteChanged() && !separate)
        contacts.Write();
    frmContactPopup->SetData(entry, separate);
    frmContactPopup->show();
}

void TfrmMain::OpenContactFile(const Contacts::Entry* entry)
{
    if (!entry || entry->file.empty())
        return;
    if (!::OpenContactFile(entry->file))
        LOG("Contact file %s not opened: not an existing regular file, or executable\n",
            entry->file.c_str());
}

void TfrmMain::actContactsCsvImportExecute()
{
    std::string path;
    if (!frmContactsCsvImport || !Dialogs::Get().OpenFile(openDialogCsv, path))
        return;
    // The wizard tells the store's watchers itself whenever it ends with
    // success, right after appending and before its result box.
    frmContactsCsvImport->Start(path, &contacts);
    if (frmContactsCsvImport->result() == QDialog::Accepted)
        contacts.Write();
}

void TfrmMain::UpdateHistoryActive()
{
    if (frmHistory)
        frmHistory->SetActive(isVisible() && pcMain->currentWidget() == tsHistory);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    UpdateHistoryActive();
}

void TfrmMain::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    UpdateHistoryActive();
}
