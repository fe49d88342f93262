// The shutdown of the main window: the exit action, the close box, the end
// of the session and the one finalisation they all lead to.
#include "app/Application.h"
#include "app/FormMain.h"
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
#include "engine/queues/Callback.h"
#include "engine/queues/CallbackQueue.h"
#include "plugins/PhoneInterface.h"
#include "scripting/ScriptExec.h"
#include "settings_ui/FormSettings.h"

#include <QCloseEvent>
#include <QSlider>
#include <QTimer>
#include <deque>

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
    if (frmSettings.existing() && frmSettings->isVisible())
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
    // A window never built is still where the settings put it.
    if (const TfrmTrayNotifier* notifier = frmTrayNotifier.existing()) {
        s.frmTrayNotifier.PosX = notifier->pos().x();
        s.frmTrayNotifier.PosY = notifier->pos().y();
    }
    if (const TfrmContactPopup* popup = frmContactPopup.existing()) {
        s.frmContactPopup.PosX = popup->pos().x();
        s.frmContactPopup.PosY = popup->pos().y();
        s.frmContactPopup.Width = popup->width();
        s.frmContactPopup.Height = popup->height();
    }
    if (frmHistory)
        s.History.ListColumnWidths = frmHistory->GetColumnWidths();
    if (settingsMayWrite)
        s.Write(Paths::GetConfig());
    else
        LOG("Settings not written: %s could not be read nor kept aside\n",
            Paths::GetConfig().c_str());

    WriteDataFiles();
    // Every run is on this thread's stack. Finalising from inside one
    // (ApplicationClose, an exit from a hook), the runs can only end by
    // our returning to them: waiting here would hold the thread for
    // nothing. The outermost run's return finishes the finalisation.
    finalizeOpen_ = true;
    if (scriptRunDepth_ == 0)
        finishFinalize();
}

void TfrmMain::finishFinalize()
{
    if (!finalizeOpen_)
        return;
    finalizeOpen_ = false;
    ScriptExec::WaitForAll(2000);
    LOG("Finalized\n");
}

void TfrmMain::stopEngine()
{
    const std::deque<History::Entry> written = history.entries;
    // Hangs a call up and unregisters, pumping events meanwhile.
    Ua::Instance()->Stop();
    // The call the stop hung up reports its closed state; whatever of it
    // the pump has not handed on yet is handed on now, and the call goes
    // into the history file written before the stop.
    Callback cb;
    while (CallbackQueue::Instance()->GetCallback(cb) == 0)
        DispatchCallback(cb);
    if (history.entries != written && !appSettings.History.NoStoreToFile)
        history.Write();
}

void TfrmMain::actExitExecute()
{
    Finalize();
    stopEngine();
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
    stopEngine();
    Application::Terminate();
    endDespiteScriptRuns();
}

void TfrmMain::OnEndSession()
{
    Finalize();
}
