#include "app/Startup.h"

#include "app/Application.h"
#include "app/ExitWatchdog.h"
#include "app/FormLog.h"
#include "app/FormMain.h"
#include "app/Forms.h"
#include "app/InstanceChannel.h"
#include "app/SessionEnd.h"
#include "app/TrayIcon.h"
#include "config/Branding.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "config/SettingsFile.h"
#include "config/WindowsMessageFilter.h"
#include "contacts/ui/FormContactPopup.h"
#include "handover/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/KeyGrab.h"
#include "platform/Screen.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An error that escapes an event handler is shown like one that escapes
// start-up, and the program goes on.
class VornApplication : public QApplication
{
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Application::ShowException(e.what());
        } catch (...) {
            Application::ShowException("");
        }
        return false;
    }
};

// A file that does not read whole is kept as "<name>.bak" before anything
// writes over it; when even that fails, it is not written over at all.
SettingsFileRead readSettings()
{
    // The global settings were built before any screen was known: take the
    // screen-dependent defaults again now that the display is open.
    appSettings.frmTrayNotifier = Settings::_frmTrayNotifier();
    return ReadSettingsFile(appSettings, Paths::GetConfig());
}

void loadMainIcon()
{
    const AnsiString& name = appSettings.frmMain.MainIcon;
    if (name.empty())
        return;
    QPixmap picture;
    if (!picture.load(QString::fromStdString(Paths::GetImgFile(name.c_str())))) {
        Dialogs::Get().MessageBox(nullptr, "Failed to load main icon - check configuration",
                                  Application::Title(), Dialogs::Buttons::Ok, Dialogs::Icon::None);
        return;
    }
    Application::SetIcon(QIcon(picture));
    QApplication::setWindowIcon(Application::Icon());
}

// The global hot keys' grabber on the session's display; none where the
// program has no display to grab keys on (the offscreen platform).
class SystemKeyGrab
{
  public:
    SystemKeyGrab()
    {
        const QString platform = QGuiApplication::platformName();
        if (platform != "offscreen" && platform != "minimal")
            grab_ = KeyGrab::OpenDisplay();
        KeyGrab::Install(grab_.get());
    }
    ~SystemKeyGrab() { KeyGrab::Install(nullptr); }
    SystemKeyGrab(const SystemKeyGrab&) = delete;
    SystemKeyGrab& operator=(const SystemKeyGrab&) = delete;

  private:
    std::unique_ptr<KeyGrab> grab_;
};

// The end of the session by a signal ends the program as its exit action
// does: a call is hung up and goes into the history, the account is
// unregistered, and the event loop returns.
void endBySignal()
{
    ExitWatchdog::SignalTakenUp();
    if (frmMain)
        frmMain->actExitExecute();
    else
        Application::Terminate();
}

int run(int argc, char** argv)
{
    Branding::Init();
    Application::SetTitle(Branding::appName);
    // Qt never shows a window by itself: the main form is shown below.
    Paths::SetProfileDir(CommandLine::GetProfileDir(argc, argv));
    if (!MakeProfileDirCurrent(Paths::GetProfileDir()))
        Dialogs::Get().MessageBox(nullptr, "Failed to set path for current directory",
                                  Application::Title(), Dialogs::Buttons::Ok, Dialogs::Icon::None);
    const SettingsFileRead read = readSettings();
    const Settings::_frmMain& s = appSettings.frmMain;
    Application::SetTitle(s.UseCustomApplicationTitle ? s.CustomApplicationTitle
                                                      : Branding::appName);
    QApplication::setWindowIcon(Application::Icon());
    loadMainIcon();

    if (CommandLine::Process(commandLine, argc, argv))
        return 0;
    if (appSettings.Integration.AddFilterWMCopyData)
        AddWindowMessageFilter(kMessageCopyData, kMessageFilterAdd);

    const SystemKeyGrab keyGrab;
    StartForms(read.mayWrite);
    // Where a second start hands over its command line.
    InstanceChannel::Server instances([](const std::vector<char>& payload) {
        if (frmMain)
            frmMain->OnCopyData(payload.data(), payload.size());
    });
    instances.Listen(CommandLine::MainWindowCaption());
    if (!read.report.empty()) {
        LOG("%s", read.report.c_str());
        fprintf(stderr, "%s", read.report.c_str());
    }

    SessionEnd::Watch(endBySignal, [] {
        if (frmMain)
            frmMain->OnEndSession();
    });
    if (Application::Terminated())
        return 0;
    ExitWatchdog::EventLoopStarting();
    QApplication::exec();
    return 0;
}

} // namespace

void StartForms(bool settingsMayWrite)
{
    CreateForms();
    frmMain->SetSettingsMayWrite(settingsMayWrite);
    frmMain->ScheduleStartup();
    Application::SetHintHidePause(5000);
    // Without a tray nothing could bring a window started there up.
    if (!appSettings.frmMain.StartMinimizedToTray || !TrayIcon::Available())
        frmMain->show();

    frmLog->AttachToLog();
    LOG("\n===================\nApplication started\n");
    LOG("Main config file: %s\n", Paths::GetConfig().c_str());
}

bool MakeProfileDirCurrent(const AnsiString& dir)
{
    struct stat st;
    if (!dir.empty() && stat(dir.c_str(), &st) != 0) {
        // Each missing folder on the way, private to the user.
        for (size_t pos = 1; pos <= dir.size(); pos++) {
            if (pos != dir.size() && dir[pos] != '/')
                continue;
            const AnsiString part = dir.substr(0, pos);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                LOG("Failed to create profile folder %s\n", part.c_str());
                return false;
            }
        }
    }
    return chdir(dir.c_str()) == 0;
}

int vorn_main(int argc, char** argv)
{
    ExitWatchdog::WatchSignals();
    SessionEnd::InstallSignalHandlers();
    int status = 0;
    {
        VornApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        Screen::UseQtScreen();
        try {
            status = run(argc, argv);
        } catch (const std::exception& e) {
            Application::ShowException(e.what());
            status = 1;
        } catch (...) {
            Application::ShowException("");
            status = 1;
        }
        CLog::Instance()->Close();
        DestroyForms();
    }
    return status;
}
