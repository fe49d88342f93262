// What scripts do to the programmable buttons and read of their records
// and of the monitored contacts. Every panel gets what is addressed by id
// and acts only on its own ids.
#include "app/FormMain.h"
#include "buttons/ProgrammableButtons.h"
#include "buttons/ui/FormButtonContainer.h"
#include "buttons/ui/ProgrammableButton.h"
#include "config/Log.h"
#include "config/Settings.h"

// Passes script requests for buttons to the panels and answers queries about button records and
// monitored contacts. Setters offer the id to every panel present, skipping null slots, while the
// pressed state comes from the first panel that has the button. Records and contact states are
// read by index from the shared configuration, with a range check first.
void TfrmMain::OnSetButtonCaption(int id, const AnsiString& text)
{
    for (TfrmButtonContainer* panel : buttonContainers)
        if (panel)
            panel->SetCaption(id, text);
}

void TfrmMain::OnSetButtonCaption2(int id, const AnsiString& text)
{
    for (TfrmButtonContainer* panel : buttonContainers)
        if (panel)
            panel->SetCaption2(id, text);
}

void TfrmMain::OnSetButtonDown(int id, bool down)
{
    for (TfrmButtonContainer* panel : buttonContainers)
        if (panel)
            panel->SetDown(id, down);
}

void TfrmMain::OnSetButtonImage(int id, const AnsiString& file)
{
    for (TfrmButtonContainer* panel : buttonContainers)
        if (panel)
            panel->SetImage(id, file);
}

bool TfrmMain::OnGetButtonDown(int id)
{
    for (TfrmButtonContainer* panel : buttonContainers)
        if (const TProgrammableButton* button = panel ? panel->ButtonById(id) : nullptr)
            return button->down;
    return false;
}

// Null for an id outside the list. The pointer leads into the vector itself, so do not keep it
// across a change of the list's size.
const ButtonConf* TfrmMain::OnGetButtonConf(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= programmableButtons.btnConf.size())
        return nullptr;
    return &programmableButtons.btnConf[static_cast<size_t>(id)];
}

// The index selects both the contact and its dialog state, so the two must stay in the same order.
// On -1 uri is left unchanged.
int TfrmMain::OnGetBlfState(int index, AnsiString& uri)
{
    const std::vector<UaConf::Contact>& list = appSettings.uaConf.contacts;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        LOG("OnGetBlfState: invalid contactId = %d\n", index);
        return -1;
    }
    const UaConf::Contact& contact = list[static_cast<size_t>(index)];
    uri = contact.uri;
    return programmableButtons.dialogInfoStates.Get(index);
}
