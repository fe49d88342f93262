// The shutdown of the main window: the exit action, the close box, the end
// of the session and the one finalisation they all lead to.
#include "app/FormMain.h"

#include <QCloseEvent>
#include <QSlider>
#include <QTimer>

#include "app/Application.h"
#include "app/FormTrayNotifier.h"
#include "app/Globals.h"
#include "app/SimpleMessages.h"
#include "app/TrayIcon.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/FormHistory.h"
#include "engine/Ua.h"
#include "plugins/PhoneInterface.h"
#include "scripting/ScriptExec.h"
#include "settings_ui/FormSettings.h"

bool TfrmMain::Finalized() const
{
    return finalized_;
}

void TfrmMain::Finalize()
{
    if (finalized_)
        return;
    finalized_ = true;
    LOG("Finalizing...\n");
    // An open settings window closes as Cancel: its edits are dropped.
    if (frmSettings && frmSettings->isVisible())
        frmSettings->reject();
    tmrScript->stop();
    tmrScript2->stop();
    hotKeys.Unregister(this);
    PhoneInterface::CloseAll();
    ScriptExec::BreakAll();
    SimpleMessages::CloseAll();

    Settings& s = appSettings;
    s.uaConf.audioSoftVol.tx = trbarSoftvolMic->value();
    s.uaConf.audioSoftVol.rx = trbarSoftvolSpeaker->value();
    s.frmMain.Maximized = isMaximized();
    if (!s.frmMain.Maximized) {
        s.frmMain.AppPositionY = pos().y();
        s.frmMain.AppPositionX = pos().x();
    }
    if (frmTrayNotifier) {
        s.frmTrayNotifier.PosX = frmTrayNotifier->pos().x();
        s.frmTrayNotifier.PosY = frmTrayNotifier->pos().y();
    }
    if (frmContactPopup) {
        s.frmContactPopup.PosX = frmContactPopup->pos().x();
        s.frmContactPopup.PosY = frmContactPopup->pos().y();
        s.frmContactPopup.Width = frmContactPopup->width();
        s.frmContactPopup.Height = frmContactPopup->height();
    }
    if (frmHistory)
        s.History.ListColumnWidths = frmHistory->GetColumnWidths();
    if (settingsMayWrite)
        s.Write(Paths::GetConfig());
    else
        LOG("Settings not written: %s could not be read nor kept aside\n", Paths::GetConfig().c_str());

    WriteDataFiles();
    ScriptExec::WaitForAll(2000);
}

void TfrmMain::actExitExecute()
{
    Finalize();
    Ua::Instance()->Stop();
    Application::Terminate();
    close();
    endDespiteScriptRuns();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (Application::Terminated()) {
        Finalize();
        event->accept();
        return;
    }
    if (appSettings.frmMain.XBtnMinimize) {
        // Without a tray there would be no way back: the window stays.
        event->ignore();
        if (TrayIcon::Available())
            hide();
        return;
    }
    event->accept();
    Finalize();
    Ua::Instance()->Stop();
    Application::Terminate();
    endDespiteScriptRuns();
}

void TfrmMain::OnEndSession()
{
    Finalize();
}
