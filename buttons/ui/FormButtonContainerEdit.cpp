/*
 * Runs the edit of one button from opening the dialog to storing the outcome. The dialog works on
 * a copy of the record, and only an applied copy is stored and written to disk. A change in looks
 * or function also reconfigures the live button, and one that touches a monitored type rebuilds
 * the contacts before the engine is restarted.
 */
#include "buttons/ProgrammableButtons.h"
#include "buttons/ui/FormButtonContainer.h"
#include "buttons/ui/FormButtonEdit.h"
#include "buttons/ui/ProgrammableButton.h"
#include "config/Settings.h"

#include <cstdio>

namespace {

// The fields whose change reconfigures the button. The overrides, the
// in-call action, its DTMF prefix and the script act only when clicked and
// need no new look or subscription.
bool looksOrActsDifferently(const ButtonConf& a, const ButtonConf& b)
{
    return a.type != b.type || a.number != b.number || a.caption != b.caption ||
           a.caption2 != b.caption2 || a.captionLines != b.captionLines || a.noIcon != b.noIcon ||
           a.height != b.height || a.marginTop != b.marginTop || a.marginBottom != b.marginBottom ||
           a.backgroundColor != b.backgroundColor || a.imgIdle != b.imgIdle ||
           a.imgTerminated != b.imgTerminated || a.imgEarly != b.imgEarly ||
           a.imgConfirmed != b.imgConfirmed || a.arg1 != b.arg1 ||
           a.pagingTxWaveFile != b.pagingTxWaveFile || a.pagingTxCodec != b.pagingTxCodec ||
           a.pagingTxPtime != b.pagingTxPtime || a.audioTxMod != b.audioTxMod ||
           a.audioTxDev != b.audioTxDev || a.audioRxMod != b.audioRxMod ||
           a.audioRxDev != b.audioRxDev;
}

bool subscribes(Button::Type type)
{
    return type == Button::BLF || type == Button::PRESENCE;
}

} // namespace

void TfrmButtonContainer::EditButton(int index)
{
    const int id = firstId + index;
    if (index < 0 || index >= int(buttons.size()) || id < 0 || id >= int(collection.btnConf.size()))
        return;
    ButtonConf copy = collection.btnConf[id];
    // One dialog is created on first use and reused for later edits.
    if (!frmButtonEdit)
        frmButtonEdit = new TfrmButtonEdit(nullptr);
    char caption[32];
    snprintf(caption, sizeof(caption), "Edit button #%02d", id);
    frmButtonEdit->setWindowTitle(caption);
    frmButtonEdit->SetCfg(&copy);
    // SetCfg returns only once the dialog is closed; without Apply the copy is dropped and the
    // record stays untouched.
    if (!frmButtonEdit->applied)
        return;

    ButtonConf& stored = collection.btnConf[id];
    if (looksOrActsDifferently(copy, stored)) {
        // Both types are checked before stored is overwritten: changing BLF to Hold has to remove
        // a contact although the new type needs none.
        const bool contactsAffected = subscribes(copy.type) || subscribes(stored.type);
        stored = copy;
        TProgrammableButton* btn = buttons[index];
        btn->SetConfig(copy);
        // A lamp state from the former type would otherwise stay on a button that no longer
        // monitors anything.
        if (copy.type != Button::BLF)
            btn->SetState(DIALOG_INFO_UNKNOWN, true, DIALOG_INFO_DIR_UNKNOWN, "", "");
        if (copy.type != Button::PRESENCE)
            btn->ClearPresenceState();
        collection.Write();
        if (contactsAffected) {
            collection.UpdateContacts(appSettings.uaConf.contacts);
            if (restartEngine)
                restartEngine();
        }
    } else {
        // Fields that matter only on a click still have to reach the table and the file.
        stored = copy;
        collection.Write();
    }
}
