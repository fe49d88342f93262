#include "app/Forms.h"

#include "app/FormAbout.h"
#include "app/FormMain.h"
#include "app/FormTrayNotifier.h"
#include "app/ScriptWindows.h"
#include "buttons/ui/FormButtonEdit.h"
#include "app/FormLog.h"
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
    frmLog = new TfrmLog();
    frmSettings = new TfrmSettings();
    frmAbout = new TfrmAbout();
    frmTrayNotifier = new TfrmTrayNotifier();
    frmTroubleshooting = new TfrmTroubleshooting();
    frmContactCsvImport = new TfrmContactCsvImport();
    frmContactEditor = new TfrmContactEditor();
    frmContactPopup = new TfrmContactPopup();
    frmContactsCsvImport = new TfrmContactsCsvImport();
    frmButtonEdit = new TfrmButtonEdit();
    frmButtonEdit->openScriptWindow = OpenScriptWindowOnFile;
    frmSettingsPatch = new TfrmSettingsPatch();
    SetScriptWindowOpener(OpenScriptWindowOnFile);
}

namespace {

template <class T>
void destroy(T*& form)
{
    T* f = form;
    form = nullptr;
    delete f;
}

} // namespace

void DestroyForms()
{
    SetScriptWindowOpener(nullptr);
    destroy(frmSettingsPatch);
    destroy(frmButtonEdit);
    destroy(frmContactsCsvImport);
    destroy(frmContactPopup);
    destroy(frmContactEditor);
    destroy(frmContactCsvImport);
    destroy(frmTroubleshooting);
    destroy(frmTrayNotifier);
    destroy(frmAbout);
    destroy(frmSettings);
    destroy(frmLog);
    destroy(frmMain);
}
