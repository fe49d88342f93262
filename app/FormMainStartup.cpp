// The one-shot start of the main window: the engine, hot keys, plugins and
// scripts, a second after the forms exist.
#include "app/FormMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include "app/FormTrayNotifier.h"
#include "app/Globals.h"
#include "app/PortaudioLock.h"
#include "app/ScriptFile.h"
#include "config/Branding.h"
#include "app/FormLog.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "engine/Ua.h"
#include "plugins/PhoneInterface.h"

namespace {

// Ua::Stop waits for the engine thread; the GUI keeps handling its events.
void pumpEvents()
{
    QCoreApplication::processEvents();
}

bool hidesAccountField(const UaConf::Account& acc)
{
    return acc.hide_reg_server || acc.hide_user || acc.hide_auth_user || acc.hide_pwd || acc.hide_cuser;
}

enum { kScriptSourceStartup = 5 };

} // namespace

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

    if (frmTrayNotifier) {
        frmTrayNotifier->setWindowTitle(QString::fromStdString(Branding::appName));
        frmTrayNotifier->OnHangup = [this] { Hangup(); };
        frmTrayNotifier->OnAnswer = [this] { Answer(); };
        frmTrayNotifier->UpdateBackgroundImage();
        frmTrayNotifier->ScaleBy(appSettings.frmTrayNotifier.ScalingPct / 100.0);
    }

    if (s.ShowSettingsIfAccountSettingIsHidden) {
        for (const UaConf::Account& acc : appSettings.uaConf.accounts) {
            if (hidesAccountField(acc)) {
                actShowSettingsExecute();
                break;
            }
        }
    }

    PortaudioLock::Init();
    Ua::Instance()->SetPumpHandler(pumpEvents);
    Ua::Instance()->Start();
    SetStatusText("Initializing...");
    RegisterGlobalHotKeys();
    if (!s.SpeedDialOnly && isVisible())
        cbCallURI->setFocus();

    WirePhonePlugins();
    PhoneInterface::EnumerateDlls(Paths::GetProfileDir() + "/phone");
    PhoneInterface::UpdateProfileDir(Paths::GetProfileDir());
    PhoneInterface::ApplyConfig(appSettings.phoneConf);
    PhoneInterface::UpdateRegistrationState(0);
    PhoneInterface::UpdateCallState(0, "");
    PhoneInterface::UpdatePagingTx(0);

    if (!appSettings.Scripts.OnStartup.empty()) {
        AnsiString path;
        if (ScriptFilePath(appSettings.Scripts.OnStartup, path)) {
            bool handled = false;
            RunScript(kScriptSourceStartup, -1, path, &handled, true);
        }
    }

    tmrScript->setInterval(appSettings.Scripts.Timer);
    tmrScript->start();
    tmrScript2->setInterval(appSettings.Scripts.Timer2);
    tmrScript2->start();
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

void TfrmMain::RunScript(int source, int srcId, const AnsiString& file, bool* handled, bool logRun)
{
    if (logRun)
        LOG("Running Lua script: %s\n", QFileInfo(QString::fromStdString(file)).fileName().toStdString().c_str());
    const QString path = QString::fromStdString(file);
    const std::string caption = windowTitle().toStdString();
    if (!QFileInfo::exists(path)) {
        Dialogs::Get().MessageBox(this, "Script file not found (" + file + ").", caption,
                                  Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }
    QFile script(path);
    if (!QFileInfo(path).isFile() || !script.open(QIODevice::ReadOnly)) {
        Dialogs::Get().MessageBox(this, "Failed to load script file (" + file + ").", caption,
                                  Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }
    const QByteArray text = script.readAll();
    script.close();
    RunScriptText(source, srcId, AnsiString(text.constData(), static_cast<size_t>(text.size())), handled);
}
