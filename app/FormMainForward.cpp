// The main window's calls into behaviour that grows in its own units: call
// handling, the button actions, settings and view. Each does the least that
// keeps the window whole until its unit takes over.
#include "app/FormMain.h"

#include <QMenuBar>
#include <QStatusBar>

#include <algorithm>

#include "app/CallState.h"
#include "app/Globals.h"
#include "buttons/ui/FormButtonContainer.h"
#include "config/Settings.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/FormHistory.h"
#include "engine/queues/Callback.h"
#include "settings_ui/FormSettings.h"

void TfrmMain::ShowSpeedDialPanel(bool show)
{
    int panelWidth = 4;
    const int columns = std::clamp(appSettings.frmMain.SpeedDialSize + 1, 1, 12);
    for (int i = 1; i <= 12; i++) {
        if (!buttonContainers[i])
            continue;
        buttonContainers[i]->setVisible(i <= columns);
        if (i <= columns)
            panelWidth += buttonContainers[i]->width();
    }
    pnlSpeedDial->setFixedWidth(panelWidth);
    pnlSpeedDial->setVisible(show);
    const int width = pnlMain->width() + (show ? panelWidth : 0);
    if (!appSettings.frmMain.KioskMode)
        clientSize(width, height());
    if (bitmaps_)
        bitmaps_->UpdateSpeedDialButton(show);
}

void TfrmMain::SetKioskMode(bool on)
{
    MainMenu->setVisible(!on && !appSettings.frmMain.HideMainMenu);
    StatusBar->setVisible(!on && !appSettings.frmMain.HideStatusBar);
}

void TfrmMain::ApplyHistorySettings()
{
    if (!frmHistory)
        return;
    const Settings::_History& h = appSettings.History;
    frmHistory->SetUsePaiForDisplay(h.UsePaiForDisplayIfAvailable);
    frmHistory->SetUsePaiForDial(h.UsePaiForDialIfAvailable);
    frmHistory->SetShowHint(h.ShowHint);
    frmHistory->SetFormatCallDurationAsHourMinSec(h.FormatCallDurationAsHourMinSec);
    frmHistory->showCodecNameInHint = h.ShowCodecNameInHint;
    frmHistory->SetColumnWidths(h.ListColumnWidths);
}

void TfrmMain::update(Observable* /*subject*/, void* /*arg*/)
{
    // Entries may have moved: no pointer into the list survives a change.
    peerContact = nullptr;
    if (frmContactPopup) {
        frmContactPopup->ClearData();
        frmContactPopup->close();
    }
}
