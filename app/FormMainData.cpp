// The main window's data files: buttons, contacts and call history, their
// pages and the recent targets of the number box.
#include "app/FormMain.h"
#include "app/Globals.h"
#include "app/SimpleMessages.h"
#include "buttons/ui/FormButtonContainer.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "contacts/ui/FormContactEditor.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/FormContacts.h"
#include "contacts/ui/FormHistory.h"

#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QTabWidget>
#include <algorithm>
#include <set>
#include <string>

// Connects the stored buttons, contacts and call history with the pages that show them.
// buildDataPages needs the tabs and panels from buildControls, since it adds its pages to their
// layouts. LoadContactsAndHistory fills the shared contacts and history objects, and
// WriteDataFiles puts back what has not been saved yet. The contacts come from the configured
// file, or from the default path when that setting is empty.
AnsiString GetContactsFileName()
{
    const AnsiString& configured = appSettings.Contacts.File;
    return configured.empty() ? Paths::GetContactsFile() : configured;
}

// The pop-up and the editor work on entries of this list, which a new read may replace, so a
// window that is already open is closed afterwards.
void LoadContacts()
{
    contacts.SetFilename(GetContactsFileName());
    contacts.Read();
    if (TfrmContactPopup* popup = frmContactPopup.existing())
        popup->close();
    if (TfrmContactEditor* editor = frmContactEditor.existing())
        editor->close();
}

// Looks at the first 100 entries, incoming ones included, so fewer targets may come back. The set
// removes duplicates and sorts by text, not by time: outgoing 200, 100 and 200 with an incoming
// 300 give 100, 200.
std::vector<AnsiString> RecentCallTargets(const History& h)
{
    std::set<std::string> targets;
    const size_t n = std::min<size_t>(h.entries.size(), 100);
    for (size_t i = 0; i < n; i++) {
        if (!h.entries[i].incoming)
            targets.insert(h.entries[i].uri);
    }
    return std::vector<AnsiString>(targets.begin(), targets.end());
}

void TfrmMain::buildDataPages()
{
    const int pct = appSettings.gui.scalingPct;
    frmHistory = new TfrmHistory(
        tsHistory, [this](const AnsiString& uri) { OpenHttpQuery(uri); },
        [this](const AnsiString& uri) { AddOrEditContact(uri); },
        [this](const AnsiString& uri) { MakeCallIfIdle(uri); }, history);
    frmHistory->ScaleColumnWidths(pct);
    frmHistory->onMessage = [](const AnsiString& uri) { SimpleMessages::Send(uri, "", false); };
    ApplyHistorySettings();
    // The history page counts as active only while its tab is in front, so each tab change has to
    // be passed on.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { UpdateHistoryActive(); });
    connect(actContactsCsvImport, &QAction::triggered, this,
            [this] { actContactsCsvImportExecute(); });
    tsHistory->layout()->addWidget(frmHistory);
    frmHistory->show();

    programmableButtons.SetFilename(Paths::GetButtonsFile());
    programmableButtons.Read();
    // Complete before the engine starts: it subscribes to these contacts.
    programmableButtons.UpdateContacts(appSettings.uaConf.contacts);

    auto onClick = [this](int id, TProgrammableButton* button) {
        OnProgrammableBtnClick(id, button);
    };
    // Container i starts at id i * 15, the same step by which ClickProgrammableButton divides: id
    // 20 is container 1, index 5. This first one asks for just 8 of its 15 ids. The panel's layout
    // must already exist.
    buttonContainers[0] =
        new TfrmButtonContainer(pnlButtonsBasic, programmableButtons, pnlButtonsBasic->width(),
                                pnlButtonsBasic->height(), pct, 0, 8, onClick);
    pnlButtonsBasic->layout()->addWidget(buttonContainers[0]);
    buttonContainers[0]->show();
    // The width settings count from 0 and have no element for the basic container, so column 1
    // uses element 0.
    for (int i = 1; i <= 12; i++) {
        buttonContainers[i] = new TfrmButtonContainer(pnlSpeedDial, programmableButtons,
                                                      appSettings.frmMain.SpeedDialWidth[i - 1], 0,
                                                      pct, i * 15, 15, onClick);
        // Column 1 leftmost.
        pnlSpeedDial->layout()->addWidget(buttonContainers[i]);
        buttonContainers[i]->show();
    }

    frmContacts = new TfrmContacts(
        tsContacts, [this](const AnsiString& uri) { MakeCallIfIdle(uri); }, contacts);
    frmContacts->ScaleColumnWidths(pct);
    frmContacts->onMessage = [](const AnsiString& uri) { SimpleMessages::Send(uri, "", false); };
    tsContacts->layout()->addWidget(frmContacts);
    frmContacts->show();
    frmContacts->SetFilterUsingNote(appSettings.Contacts.FilterUsingNote);
    frmContacts->SetStoreNoteInSeparateFile(appSettings.Contacts.StoreNoteInSeparateFile);
}

void TfrmMain::LoadContactsAndHistory()
{
    // Contacts go first because reading the history calls GetContactName for its entries.
    LoadContacts();
    // Unique: the window hears each change once however often this runs.
    connect(&contacts.notifier, &ChangeNotifier::changed, this, &TfrmMain::ContactsChanged,
            Qt::UniqueConnection);
    history.SetFilename(Paths::GetHistoryFile());
    history.Read([this](const AnsiString& uri) { return GetContactName(uri); });
}

// Contact edits and imports are written when they happen, so only a note still open in the pop-up
// can be left over here.
void TfrmMain::WriteDataFiles()
{
    if (!appSettings.History.NoStoreToFile)
        history.Write();
    if (TfrmContactPopup* popup = frmContactPopup.existing()) {
        // Has to come before the check below, so that text still in the window counts as a change.
        popup->CloseKeepingText();
        if (popup->IsNoteChanged() && !appSettings.Contacts.StoreNoteInSeparateFile)
            contacts.Write();
    }
}

// Refills the list from scratch, so any number being typed in the box is lost as well.
void TfrmMain::UpdateCallUriHistory()
{
    cbCallURI->clear();
    cbCallURI->clearEditText();
    for (const AnsiString& target : RecentCallTargets(history))
        cbCallURI->addItem(QString::fromStdString(target));
    // Qt selects the first item added; the number box stays empty.
    cbCallURI->setCurrentIndex(-1);
    cbCallURI->clearEditText();
}
