// The main window's side of the tray icon: showing and hiding the window
// (also by "Minim. para o tray"), the tooltip, and the missed-call image
// that goes once the user looks.
#include "app/Application.h"
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/FormMainUnits.h"
#include "app/TrayIcon.h"
#include "config/Settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QTabWidget>

void TfrmMain::ToggleVisibility()
{
    const bool show = !isVisible();
    // Without a tray there would be no way back to a hidden window.
    if (!show && !TrayIcon::Available())
        return;
    if (show) {
        // The window itself is its taskbar entry: without one it comes
        // back as a tool window, which taskbars leave out.
        const Qt::WindowType type =
            appSettings.frmMain.NoTaskbarButtonRestore ? Qt::Tool : Qt::Window;
        if (windowType() != type)
            setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | type);
        setVisible(true);
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
        if (!appSettings.frmMain.SpeedDialOnly)
            cbCallURI->setFocus();
        UpdateHistoryActive();
    } else {
        setVisible(false);
        UpdateHistoryActive();
    }
}

void TfrmMain::miMinimizeTrayClick()
{
    // Without a tray there would be no way back to a hidden window.
    if (!TrayIcon::Available())
        return;
    setVisible(false);
    UpdateHistoryActive();
}

void TfrmMain::OnTrayLeftButtonDown()
{
    ToggleVisibility();
}

void TfrmMain::SetTrayHint(const AnsiString& text)
{
    if (trayIcon)
        trayIcon->SetHint(text);
}

void TfrmMain::SetTrayIconNotification(bool on)
{
    if (on == trayNotificationShown || session_->TrayIconFromScript() || !trayIcon)
        return;
    if (on && !imgListIcons->images.empty())
        trayIcon->SetIcon(QIcon(imgListIcons->images[0]));
    else
        trayIcon->SetIcon(Application::Icon());
    trayNotificationShown = on;
}

namespace {

// Showing the window or any click into it means the user has seen the
// missed call: the tray goes back to the program's icon.
class SeenFilter : public QObject
{
  public:
    explicit SeenFilter(TfrmMain* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_)
            window_->SetTrayIconNotification(false);
        else if (event->type() == QEvent::Show && watched == window_)
            window_->SetTrayIconNotification(false);
        return false;
    }

  private:
    TfrmMain* window_;
};

} // namespace

void TfrmMain::installTrayHandling()
{
    connect(miMinimizeTray, &QAction::triggered, this, [this] { miMinimizeTrayClick(); });
    auto* filter = new SeenFilter(this);
    installEventFilter(filter);
    qApp->installEventFilter(filter);
}
