/*
 * Sets up the program's windows and takes them down again. The main window and the log are made at
 * once, while the slots only get hooks that finish a window when it is built. DestroyForms undoes
 * this from the last step to the first.
 */
#include "app/Forms.h"

#include "app/FormAbout.h"
#include "app/FormLog.h"
#include "app/FormMain.h"
#include "app/FormTrayNotifier.h"
#include "app/ScriptWindows.h"
#include "buttons/ui/FormButtonEdit.h"
#include "config/Settings.h"
#include "contacts/ui/FormContactCsvImport.h"
#include "contacts/ui/FormContactEditor.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/FormContactsCsvImport.h"
#include "settings_ui/FormSettings.h"
#include "settings_ui/FormSettingsPatch.h"
#include "settings_ui/FormTroubleshooting.h"
#include "settings_ui/ScriptWindowHook.h"

void CreateForms()
{
    frmMain = new TfrmMain();
    frmMain->FormCreate();
    // The log window collects lines from the start, shown or not; every
    // other window is built when it is first used.
    frmLog = new TfrmLog();
    frmTrayNotifier.OnBuilt([](TfrmTrayNotifier& n) { frmMain->SetUpTrayNotifier(n); });
    frmContactPopup.OnBuilt([](TfrmContactPopup& p) {
        // Read when the pop-up is built, so changes to the settings up to then count.
        const Settings::_frmContactPopup& place = appSettings.frmContactPopup;
        p.move(place.PosX, place.PosY);
        p.resize(place.Width, place.Height);
    });
    frmButtonEdit.OnBuilt([](TfrmButtonEdit& e) { e.openScriptWindow = OpenScriptWindowOnFile; });
    FormSlots::Open();
    SetScriptWindowOpener(OpenScriptWindowOnFile);
}

void DestroyForms()
{
    SetScriptWindowOpener(nullptr);
    // The slots close while frmMain still exists, because the notifier's hook dereferences it.
    FormSlots::Close();
    TfrmLog* log = frmLog;
    // Cleared before the delete, so code that runs during destruction finds null and not a
    // half-destroyed window.
    frmLog = nullptr;
    delete log;
    TfrmMain* main = frmMain;
    frmMain = nullptr;
    delete main;
}
