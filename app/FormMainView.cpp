// The main window's appearance as the settings want it: the speed-dial
// panel, kiosk mode, the history view's options and the volume sliders.
#include "app/FormMain.h"
#include "buttons/ui/FormButtonContainer.h"
#include "config/Settings.h"
#include "contacts/ui/FormHistory.h"
#include "engine/queues/ControlQueue.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

namespace {

// Slider position shown as 100%. The hint divides in integers and so rounds down: 64 shows 50%,
// 127 shows 99%.
constexpr int kUnityVolume = 128;

void showVolumeHint(QSlider* slider)
{
    slider->setToolTip(QString::asprintf("%d%%", slider->value() * 100 / kUnityVolume));
}

} // namespace

// Sizes the panel to its visible columns, then fits the window around it. In kiosk mode the window
// keeps its size, since it fills the screen.
void TfrmMain::ShowSpeedDialPanel(bool show)
{
    const Settings::_frmMain& s = appSettings.frmMain;
    if (show) {
        // SpeedDialSize counts from zero, so 0 gives one column and 2 gives three. The clamp keeps
        // the index inside containers 1 to 12, whatever number the settings hold.
        const int columns = std::clamp(s.SpeedDialSize + 1, 1, 12);
        int panelWidth = 4;
        for (int i = 1; i <= columns; i++) {
            if (buttonContainers[i])
                panelWidth += buttonContainers[i]->width();
        }
        pnlSpeedDial->setFixedWidth(panelWidth);
        // Laid out from the right so that the columns stand in order.
        for (int i = 12; i >= 1; i--) {
            if (buttonContainers[i])
                buttonContainers[i]->setVisible(i <= columns);
        }
        // With three columns of 100 pixels, panelWidth is 304. The panel alone then makes a window
        // 310 wide; beside a 400 pixel main panel it makes one 704 wide.
        if (s.SpeedDialOnly) {
            pnlMain->hide();
            pnlSpeedDial->move(6, pnlSpeedDial->y());
            if (!s.KioskMode)
                clientSize(panelWidth + 6, height());
        } else {
            pnlMain->show();
            pnlSpeedDial->move(0, pnlSpeedDial->y());
            if (!s.KioskMode)
                clientSize(pnlMain->width() + panelWidth, height());
        }
        pnlSpeedDial->show();
    } else {
        // Asked before hiding, and relative to this window: isVisible() would also be false while
        // the whole window is hidden, and the panel's width would then not be given back.
        const bool wasShown = pnlSpeedDial->isVisibleTo(this);
        pnlSpeedDial->hide();
        // Only a panel that was really showing gives its width back, so hiding twice does not
        // shrink the window twice. The main panel's width is the lower limit.
        if (!s.KioskMode && wasShown)
            clientSize(std::max(width() - pnlSpeedDial->width(), pnlMain->width()), height());
    }
    if (bitmaps_)
        bitmaps_->UpdateSpeedDialButton(show);
}

void TfrmMain::ToggleSpeedDialPanel()
{
    // A reference into the settings, so the new state is stored whenever they are next written.
    bool& visible = appSettings.frmMain.SpeedDialVisible;
    visible = !visible;
    ShowSpeedDialPanel(visible);
}

// Changes the window only and does not store the setting. ShowSpeedDialPanel reads KioskMode from
// the settings, so the caller has to set it first for the window to be resized on leaving.
void TfrmMain::SetKioskMode(bool on)
{
    const Settings::_frmMain& s = appSettings.frmMain;
    if (on) {
        MainMenu->hide();
        StatusBar->hide();
        // Changing a window flag hides the window in Qt; showMaximized() below brings it back.
        setWindowFlag(Qt::FramelessWindowHint, true);
        const QRect screen = QGuiApplication::primaryScreen()
                                 ? QGuiApplication::primaryScreen()->geometry()
                                 : QRect(0, 0, width(), height());
        // Size limits left from normal mode would otherwise cap the resize to the screen.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        move(0, 0);
        resize(screen.size());
        showMaximized();
        raise();
        activateWindow();
        return;
    }
    MainMenu->setVisible(!s.HideMainMenu);
    StatusBar->setVisible(!s.HideStatusBar);
    // Read before the flag change, which hides the window. A window that was hidden already stays
    // hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, false);
    if (shown)
        showNormal();
    // Shown after leaving kiosk mode, whatever SpeedDialVisible says.
    ShowSpeedDialPanel(false);
    ShowSpeedDialPanel(true);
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
    // The counterpart of Finalize, which reads the widths back from the view into the settings.
    frmHistory->SetColumnWidths(h.ListColumnWidths);
}

// The menus the settings hide, at start and after every settings change.
void TfrmMain::ApplyMenuVisibility()
{
    const Settings::_frmMain& s = appSettings.frmMain;
    // A menu's title in the bar is its action; hiding the QMenu itself would leave the title
    // standing.
    miSettings->menuAction()->setVisible(!s.HideSettings);
    miView->menuAction()->setVisible(!s.HideView);
    miTools->menuAction()->setVisible(!s.HideTools);
    miHelp->menuAction()->setVisible(!s.HideHelp);
}

void TfrmMain::trbarSoftvolMicChange()
{
    showVolumeHint(trbarSoftvolMic);
    ControlQueue::Instance()->SetSoftvolTx(trbarSoftvolMic->value());
}

void TfrmMain::trbarSoftvolSpeakerChange()
{
    showVolumeHint(trbarSoftvolSpeaker);
    ControlQueue::Instance()->SetSoftvolRx(trbarSoftvolSpeaker->value());
}

void TfrmMain::btnResetMicVolumeClick()
{
    // The slider's valueChanged signal updates the hint and the engine. At 128 already, nothing
    // changes and nothing is sent.
    trbarSoftvolMic->setValue(kUnityVolume);
}

void TfrmMain::btnResetSpeakerVolumeClick()
{
    trbarSoftvolSpeaker->setValue(kUnityVolume);
}

void TfrmMain::connectViewControls()
{
    // Set by hand because valueChanged reports only later changes.
    showVolumeHint(trbarSoftvolMic);
    showVolumeHint(trbarSoftvolSpeaker);
    connect(trbarSoftvolMic, &QSlider::valueChanged, this, [this] { trbarSoftvolMicChange(); });
    connect(trbarSoftvolSpeaker, &QSlider::valueChanged, this,
            [this] { trbarSoftvolSpeakerChange(); });
    connect(btnResetMicVolume, &QToolButton::clicked, this, [this] { btnResetMicVolumeClick(); });
    connect(btnResetSpeakerVolume, &QToolButton::clicked, this,
            [this] { btnResetSpeakerVolumeClick(); });
    connect(btnSpeedDialPanel, &QToolButton::clicked, this, [this] { ToggleSpeedDialPanel(); });
}

void TfrmMain::ShowStatusMessage(const AnsiString& text)
{
    if (!StatusBar)
        return;
    if (text.empty())
        StatusBar->clearMessage();
    else
        StatusBar->showMessage(QString::fromStdString(text));
}
