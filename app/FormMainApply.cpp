// Applying changed settings: the settings window, a JSON patch, or the
// forced opening at start-up all end here. The engine restarts only when
// its own configuration changed; the settings file is written every time.
#include "app/Application.h"
#include "app/FormLog.h"
#include "app/FormMain.h"
#include "app/FormTrayNotifier.h"
#include "buttons/ui/FormButtonContainer.h"
#include "config/Branding.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "contacts/ui/FormContacts.h"
#include "engine/Ua.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"
#include "settings_ui/FormSettings.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <iterator>

namespace {

// Only key, modifiers and the global flag matter to the registrations.
bool hotKeysChanged(const std::list<HotKeyConf>& before, const std::list<HotKeyConf>& now)
{
    if (before.size() != now.size())
        return true;
    for (auto a = before.begin(), b = now.begin(); a != before.end(); ++a, ++b) {
        if (a->keyCode != b->keyCode || a->modifiers != b->modifiers || a->global != b->global)
            return true;
    }
    return false;
}

} // namespace

void TfrmMain::actShowSettingsExecute()
{
    // A request while the window is open (a button, a hot key, a script
    // in its modal loop) would show it twice and apply twice.
    if (!frmSettings || frmSettings->isVisible() || Finalized())
        return;
    const Settings previous = appSettings;
    frmSettings->exec();
    // The program ended while the window was open: the finalisation closed
    // it as Cancel and wrote the file; nothing is left to apply.
    if (Finalized())
        return;
    ApplySettings(previous);
}

int TfrmMain::UpdateSettingsFromJson(const AnsiString& text)
{
    // The finalisation wrote the file; an apply now would restart a
    // stopped engine and write it again.
    if (Finalized()) {
        LOG("Settings not updated from JSON: the program is ending\n");
        return 1;
    }
    // Merged into a copy: a text that fails half-way (a value of the wrong
    // type after good ones) must not leave half of it in the settings.
    // The apply step runs whatever the result: a failed text changes no
    // setting, and the file is still written as after every patch.
    Settings merged = appSettings;
    std::string failure;
    const int status = merged.UpdateFromText(text, &failure);
    const Settings previous = appSettings;
    if (status == 0)
        appSettings = std::move(merged);
    else
        LOG("Settings not updated from JSON: %s\n", failure.c_str());
    ApplySettings(previous);
    return status;
}

void TfrmMain::ApplySettings(const Settings& previous)
{
    const Settings& now = appSettings;
    const Settings::_frmMain& was = previous.frmMain;
    const Settings::_frmMain& is = now.frmMain;

    // The window's size is fixed, so a new height is a new fixed size; a
    // window that stays in kiosk mode keeps covering the screen.
    if (!(was.KioskMode && is.KioskMode))
        clientSize(width(), static_cast<int>(std::floor(is.AppHeight * scale + 0.5)) +
                                MainMenu->ExtraHeight());
    btnSpeedDialPanel->setVisible(!is.HideSpeedDialToggleButton);

    if (was.UseCustomApplicationTitle != is.UseCustomApplicationTitle ||
        (is.UseCustomApplicationTitle && was.CustomApplicationTitle != is.CustomApplicationTitle))
        Application::SetTitle(is.UseCustomApplicationTitle ? is.CustomApplicationTitle
                                                           : Branding::appName);
    if (was.UseCustomCaption != is.UseCustomCaption ||
        (is.UseCustomCaption && was.CustomCaption != is.CustomCaption))
        setWindowTitle(
            QString::fromStdString(is.UseCustomCaption ? is.CustomCaption : Branding::appName));

    if (!(now.uaConf == previous.uaConf)) {
        SetStatusText("Restarting UA...");
        // The engine's start report enables it again.
        miSettings->setEnabled(false);
        Ua::Instance()->Restart();
    }
    // After the restart request, so that the rebuilt engine may take them.
    if (now.uaConf.logMessages != previous.uaConf.logMessages)
        ControlQueue::Instance()->SetMsgLogging(now.uaConf.logMessages);
    if (now.uaConf.logAubuf != previous.uaConf.logAubuf)
        ControlQueue::Instance()->SetAubufLogging(now.uaConf.logAubuf);

    if (was.KioskMode != is.KioskMode)
        SetKioskMode(is.KioskMode);
    if (is.HideMouseCursor)
        QApplication::setOverrideCursor(Qt::BlankCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    // Clearing either comes into effect at the next start.
    if (is.HideStatusBar)
        StatusBar->hide();
    if (is.HideMainMenu)
        MainMenu->hide();

    if ((was.SpeedDialSize != is.SpeedDialSize && (is.SpeedDialVisible || is.SpeedDialOnly)) ||
        was.SpeedDialOnly != is.SpeedDialOnly)
        ShowSpeedDialPanel(is.SpeedDialVisible || is.SpeedDialOnly);
    for (TfrmButtonContainer* c : buttonContainers) {
        if (c)
            c->UpdatePopupMenu();
    }
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != is.AlwaysOnTop) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, is.AlwaysOnTop);
        if (shown)
            show();
    }

    LoadLogSettings();
    if (frmLog) {
        frmLog->maxUiLogLines = now.Logging.MaxUiLogLines;
        if (frmLog->isVisible())
            frmLog->UpdateUi();
    }
    if (hotKeysChanged(previous.hotkeyConf, now.hotkeyConf))
        RegisterGlobalHotKeys();
    if (previous.Contacts.File != now.Contacts.File)
        LoadContacts();
    if (previous.Contacts.CheckIfFileUpdated != now.Contacts.CheckIfFileUpdated ||
        previous.Contacts.CheckIfFileUpdatedPeriod != now.Contacts.CheckIfFileUpdatedPeriod)
        StartContactsFileCheck();
    if (frmContacts) {
        frmContacts->SetFilterUsingNote(now.Contacts.FilterUsingNote);
        frmContacts->SetStoreNoteInSeparateFile(now.Contacts.StoreNoteInSeparateFile);
    }
    ApplyHistorySettings();
    if (bitmaps_)
        bitmaps_->LoadAll(pnlSpeedDial->isVisibleTo(this));
    // A notifier not built yet takes the new settings when it is.
    if (TfrmTrayNotifier* notifier = frmTrayNotifier.existing()) {
        notifier->UpdateBackgroundImage();
        if (previous.frmTrayNotifier.ScalingPct != now.frmTrayNotifier.ScalingPct) {
            notifier->ScaleBy(100.0 / previous.frmTrayNotifier.ScalingPct);
            notifier->ScaleBy(now.frmTrayNotifier.ScalingPct / 100.0);
        }
    }
    ApplyMenuVisibility();
    PhoneInterface::ApplyConfig(now.phoneConf);
    // A timer that switched itself off for want of a name comes back.
    StartScriptTimers();

    // A settings file that did not read whole stays as it is (see
    // settingsMayWrite); every other apply writes it.
    if (settingsMayWrite)
        appSettings.Write(Paths::GetConfig());
}
