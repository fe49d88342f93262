// The main window's calls into behaviour that grows in its own units: call
// handling, the button actions, settings and view. Each does the least that
// keeps the window whole until its unit takes over.
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/Globals.h"
#include "config/Settings.h"
#include "contacts/ui/FormContactPopup.h"
#include "engine/queues/Callback.h"

void TfrmMain::ContactsChanged()
{
    // Entries may have moved: no pointer into the list survives a change.
    session_->SetPeerContact(nullptr);
    if (TfrmContactPopup* popup = frmContactPopup.existing()) {
        popup->ClearData();
        popup->close();
    }
}
