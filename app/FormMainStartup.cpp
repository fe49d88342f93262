// The one-shot start of the main window: the engine, hot keys, plugins and
// scripts, a second after the forms exist.
#include "app/FormLog.h"
#include "app/FormMain.h"
#include "app/FormTrayNotifier.h"
#include "app/Globals.h"
#include "app/PortaudioLock.h"
#include "config/Branding.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/ScriptSource.h"
#include "config/Settings.h"
#include "engine/Ua.h"
#include "plugins/PhoneInterface.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace {

// Ua::Stop waits for the engine thread; the GUI keeps handling its events.
void pumpEvents()
{
    QCoreApplication::processEvents();
}

bool hidesAccountField(const UaConf::Account& acc)
{
    return acc.hide_reg_server || acc.hide_user || acc.hide_auth_user || acc.hide_pwd ||
           acc.hide_cuser;
}

} // namespace

void TfrmMain::ScheduleStartup()
{
    tmrStartup->start();
}

void TfrmMain::SetUpTrayNotifier(TfrmTrayNotifier& notifier)
{
    notifier.setWindowTitle(QString::fromStdString(Branding::appName));
    notifier.OnHangup = [this] { Hangup(); };
    notifier.OnAnswer = [this] { Answer(); };
    notifier.UpdateBackgroundImage();
    notifier.ScaleBy(appSettings.frmTrayNotifier.ScalingPct / 100.0);
}

void TfrmMain::tmrStartupTimer()
{
    tmrStartup->stop();
    if (frmLog)
        frmLog->maxUiLogLines = appSettings.Logging.MaxUiLogLines;

    const Settings::_frmMain& s = appSettings.frmMain;
    if (s.KioskMode)
        SetKioskMode(true);
    if (s.HideStatusBar)
        StatusBar->hide();
    if (s.HideMainMenu)
        MainMenu->hide();

    if (s.ShowSettingsIfAccountSettingIsHidden) {
        for (const UaConf::Account& acc : appSettings.uaConf.accounts) {
            if (hidesAccountField(acc)) {
                actShowSettingsExecute();
                break;
            }
        }
        // The program was ended while the window was open.
        if (finalized_)
            return;
    }

    PortaudioLock::Init();
    Ua::Instance()->SetPumpHandler(pumpEvents);
    // The program's end waits for the hang-up and the un-registration at
    // most this long; a peer that does not answer has the stop forced.
    Ua::Instance()->SetForcedStopTimeout(2000);
    Ua::Instance()->Start();
    SetStatusText("Initializing...");
    RegisterGlobalHotKeys();
    // Ended while a failure box was shown: no plugin is loaded any more.
    if (finalized_)
        return;
    if (!s.SpeedDialOnly && isVisible())
        cbCallURI->setFocus();

    PhoneInterface::EnumerateDlls(Paths::GetProfileDir() + "/phone");
    PhoneInterface::UpdateProfileDir(Paths::GetProfileDir());
    PhoneInterface::ApplyConfig(appSettings.phoneConf);
    PhoneInterface::UpdateRegistrationState(0);
    PhoneInterface::UpdateCallState(0, "");
    PhoneInterface::UpdatePagingTx(0);

    bool handled = true;
    RunNamedScript(SCRIPT_SRC_STARTUP, -1, appSettings.Scripts.OnStartup, &handled, true);
    // Not when the start-up script ended the program.
    StartScriptTimers();
}

void TfrmMain::RegisterGlobalHotKeys()
{
    watchKeyGrab();
    const int failed = hotKeys.RegisterGlobal(appSettings.hotkeyConf, this);
    if (failed >= 1) {
        Dialogs::Get().MessageBox(this,
                                  "Failed to register " + std::to_string(failed) +
                                      " global hotkey(s), see log for details",
                                  windowTitle().toStdString(), Dialogs::Buttons::Ok,
                                  Dialogs::Icon::Information);
    }
}
