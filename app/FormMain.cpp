#include "app/FormMain.h"

#include "app/AppStatus.h"
#include "app/Application.h"
#include "app/CallSession.h"
#include "app/CallbackPoll.h"
#include "app/FormAbout.h"
#include "app/FormLog.h"
#include "app/Globals.h"
#include "app/MainWindowPhoneHost.h"
#include "app/PortaudioLock.h"
#include "app/TrayIcon.h"
#include "buttons/ui/FormButtonContainer.h"
#include "config/Branding.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "contacts/ui/FormContactPopup.h"
#include "engine/queues/CallbackQueue.h"
#include "engine/queues/ControlQueue.h"
#include "scripting/ui/FormLuaScript.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <ctime>

TfrmMain* frmMain = nullptr;

namespace {

const char kTransferHint[] = "Transfer to ... [Enter]";

} // namespace

TfrmMain::TfrmMain(QWidget* owner) : QMainWindow(owner)
{
    // First: every unit below may read the call state.
    session_ = new CallSession(this);
    buildControls();
    scale = 1.0;
    muteRing = false;
    trayNotificationShown = false;
    // The delay of an automatic answer is drawn from it.
    srand(static_cast<unsigned>(time(nullptr)));
    lbl2ndParty->clear();
    lbl2ndPartyDesc->clear();
    lblCallState->clear();

    buildDataPages();
    edTransfer->setText(kTransferHint);

    trayIcon = new TrayIcon(this);
    trayIcon->OnLeftBtnDown = [this] { OnTrayLeftButtonDown(); };
    trayIcon->SetPopupMenu(popupTray);
    trayIcon->SetIcon(Application::Icon());
    trayIcon->SetVisible(true);

    if (const AnsiString& name = appSettings.frmMain.TrayNotificationImage; !name.empty()) {
        QPixmap picture;
        if (picture.load(QString::fromStdString(Paths::GetImgFile(name.c_str())))) {
            imgListIcons->images.clear();
            imgListIcons->images.push_back(picture);
        } else {
            Dialogs::Get().MessageBox(
                this, "Failed to load image for tray notification - check configuration",
                Application::Title(), Dialogs::Buttons::Ok, Dialogs::Icon::None);
        }
    }

    bitmaps_ = std::make_unique<Bitmaps>(Bitmaps::Targets{imgDialpadBackground, btnBackspace,
                                                          btnResetMicVolume, btnResetSpeakerVolume,
                                                          btnSpeedDialPanel});

    connect(tmrStartup, &QTimer::timeout, this, &TfrmMain::tmrStartupTimer);
    connect(actExit, &QAction::triggered, this, &TfrmMain::actExitExecute);
    connect(actShowLog, &QAction::triggered, this, &TfrmMain::actShowLogExecute);
    connect(actShowAbout, &QAction::triggered, this, &TfrmMain::actShowAboutExecute);
    connect(actShowSettings, &QAction::triggered, this, &TfrmMain::actShowSettingsExecute);
    callbackPoll_ = std::make_unique<CallbackPoll>(
        tmrCallbackPoll, [this](const Callback& cb) { DispatchCallback(cb); });
    connectCallbackTimers();
    connectCallHandling();
    // Before the first plugin is loaded: keys, stores, queued scripts and
    // tray items of the plugins reach this window from now on.
    phoneHost_ = std::make_unique<MainWindowPhoneHost>(*this, popupTray);
    connectScriptWindows();
}

TfrmMain::~TfrmMain()
{
    // The phone book outlives the window. Its connection would end only with
    // the QObject part, after the children went; a change heard in between
    // would reach a window half gone.
    disconnect(&contacts.notifier, nullptr, this, nullptr);
    // No plugin callback reaches the window from here on.
    phoneHost_.reset();
    // A script window left over would otherwise run its text on a dead window.
    TfrmLuaScript::SetCallbackRunScript(nullptr);
    FormDestroy();
    callbackPoll_.reset();
    delete trayIcon;
    trayIcon = nullptr;
    PortaudioLock::Destroy();
    bitmaps_->FreeAll();
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::FormDestroy()
{
    // Each is built first when it did not exist, so a fresh one is left for
    // whatever still runs afterwards.
    ControlQueue::Instance();
    ControlQueue::Destroy();
    CallbackQueue::Instance();
    CallbackQueue::Destroy();
    CLog::Instance();
    CLog::Destroy();
}

void TfrmMain::clientSize(int width, int height)
{
    // `height` holds the menu rows below the first as they are now; the
    // new width may need more or fewer of them.
    const int rowsBefore = MainMenu->ExtraHeight();
    MainMenu->Arrange(width);
    setFixedSize(width, height - rowsBefore + MainMenu->ExtraHeight());
}

void TfrmMain::FormCreate()
{
    const Settings::_frmMain& s = appSettings.frmMain;
    setWindowTitle(
        QString::fromStdString(s.UseCustomCaption ? s.CustomCaption : Branding::appName));

    scale = appSettings.gui.scalingPct * 0.01;
    pnlMain->setFixedWidth(static_cast<int>(std::floor(258 * scale + 0.5)));
    if (appSettings.gui.scalingPct != 100) {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * scale);
        setFont(f);
        // The buttons were configured at 100 %; they scale once, here.
        for (TfrmButtonContainer* panel : buttonContainers)
            if (panel)
                panel->ScaleBy(appSettings.gui.scalingPct, 100);
    }
    if (s.HideMouseCursor)
        QApplication::setOverrideCursor(Qt::BlankCursor);

    LoadContactsAndHistory();

    const int height = static_cast<int>(std::floor(s.AppHeight * scale + 0.5));
    clientSize(pnlMain->width(), height + MainMenu->ExtraHeight());
    btnSpeedDialPanel->setVisible(!s.HideSpeedDialToggleButton);
    // Position and size by the same measure as Finalize reads them (the
    // frame's corner), so runs never drift the window.
    move(s.AppPositionX, s.AppPositionY);
    setWindowFlag(Qt::WindowStaysOnTopHint, s.AlwaysOnTop);
    if (s.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    LoadLogSettings();

    ShowSpeedDialPanel(false);
    if (s.SpeedDialOnly || s.SpeedDialVisible)
        ShowSpeedDialPanel(true);

    bitmaps_->LoadAll(pnlSpeedDial->isVisibleTo(this));

    ApplyMenuVisibility();

    // Qt's vertical slider has its maximum on top: its value is the volume.
    trbarSoftvolMic->setValue(appSettings.uaConf.audioSoftVol.tx);
    trbarSoftvolSpeaker->setValue(appSettings.uaConf.audioSoftVol.rx);

    UpdateCallUriHistory();
    connectViewControls();
    connectMenuCommands();
    connectHotKeys();
}

void TfrmMain::LoadLogSettings()
{
    const Settings::_Logging& logging = appSettings.Logging;
    CLog* log = CLog::Instance();
    log->SetLogToFile(logging.LogToFile ? Paths::GetLogFile() : AnsiString());
    log->SetFlush(logging.Flush);
    log->SetMaxFileSize(logging.MaxFileSize);
    log->SetLogRotateCnt(logging.LogRotate);
}

void TfrmMain::actShowLogExecute()
{
    if (!frmLog)
        return;
    if (!frmLog->isVisible())
        frmLog->show();
    frmLog->setWindowState(frmLog->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    frmLog->raise();
    frmLog->activateWindow();
}

void TfrmMain::actShowAboutExecute()
{
    if (frmAbout)
        frmAbout->exec();
}

void SetStatusText(const AnsiString& text)
{
    AppStatus::Set("FormMain", 0, text);
}
