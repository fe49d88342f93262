// The main window as the host of script runs: a script file or text is run
// with the window as its host, and the two script timers.
#include "app/AppStatus.h"
#include "app/ExitWatchdog.h"
#include "app/FormMain.h"
#include "app/FormMainUnits.h"
#include "app/Globals.h"
#include "app/MainWindowScriptHost.h"
#include "app/ScriptFile.h"
#include "app/SimpleMessages.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "config/TextLines.h"
#include "contacts/ui/FormContactPopup.h"
#include "scripting/ScriptExec.h"
#include "scripting/ScriptServices.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <algorithm>

namespace {

AnsiString fileNamePart(const AnsiString& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == AnsiString::npos ? path : path.substr(slash + 1);
}

// The services a script reaches outside the run's host.
void installScriptServices()
{
    ScriptServices& services = ScriptServices::Instance();
    if (services.readContacts)
        return;
    services.readContacts = [] { contacts.Read(); };
    services.appendContactNoteText = [](const AnsiString& note) {
        if (frmContactPopup)
            frmContactPopup->AppendNoteText(note);
    };
    services.sendTextMessage = SimpleMessages::Send;
    services.setAppStatus = AppStatus::Set;
}

} // namespace

void TfrmMain::RunScript(int source, int srcId, const AnsiString& file, bool* handled, bool logRun)
{
    if (finalized_)
        return;
    if (logRun)
        LOG("Running Lua script: %s\n", fileNamePart(file).c_str());
    const std::string caption = windowTitle().toStdString();
    if (!QFileInfo::exists(QString::fromStdString(file))) {
        Dialogs::Get().MessageBox(this, "Script file not found (" + file + ").", caption,
                                  Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }
    // Line by line, every line ended with CR LF: a script sees the same
    // text whatever line ends its file has.
    AnsiString text;
    if (LoadTextLines(file, text) != 0) {
        Dialogs::Get().MessageBox(this, "Failed to load script file (" + file + ").", caption,
                                  Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }
    // Only the finalisation's BreakAll raises it.
    bool breakRequest = false;
    RunScriptSrc(source, srcId, text, &breakRequest, handled);
}

void RunConfiguredScript(int source, int srcId, const AnsiString& name, bool logRun)
{
    if (name.empty() || !frmMain)
        return;
    bool handled = true;
    frmMain->RunNamedScript(source, srcId, name, &handled, logRun);
}

void TfrmMain::RunNamedScript(int source, int srcId, const AnsiString& name, bool* handled,
                              bool logRun)
{
    if (name.empty() || finalized_)
        return;
    AnsiString path;
    if (!ScriptFilePath(name, path)) {
        // Refused (logged by ScriptFilePath) and shown like a missing file.
        if (logRun)
            LOG("Running Lua script: %s\n", fileNamePart(name).c_str());
        Dialogs::Get().MessageBox(
            this, "Script file not found (" + Paths::GetProfileDir() + "/scripts/" + name + ").",
            windowTitle().toStdString(), Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }
    RunScript(source, srcId, path, handled, logRun);
}

int TfrmMain::RunScriptSrc(int source, int srcId, const AnsiString& text, bool* breakRequest,
                           bool* handled)
{
    if (finalized_) {
        LOG("Script not run: the program is ending\n");
        return 0;
    }
    installScriptServices();
    bool ownHandled = false;
    MainWindowScriptHost host(*this);
    ScriptExec exec(static_cast<ScriptSource>(source), srcId, breakRequest,
                    handled ? handled : &ownHandled, &host);
    scriptRunDepth_++;
    exec.Run(text.c_str());
    scriptRunDepth_--;
    // Finalised while runs were on the stack, and now the last one has
    // returned: the finalisation is finished at once, and the event loop
    // ends the program the ordinary way.
    if (scriptRunDepth_ == 0 && finalized_) {
        finishFinalize();
        ExitWatchdog::Disarm();
    }
    return 0;
}

void TfrmMain::StartScriptTimers()
{
    if (finalized_)
        return;
    startScriptTimer(tmrScript, appSettings.Scripts.Timer);
    startScriptTimer(tmrScript2, appSettings.Scripts.Timer2);
}

void TfrmMain::startScriptTimer(QTimer* timer, int period)
{
    timer->setInterval(period);
    // Started now, it would tick during its own run (which waits pumping
    // events) and nest the next run inside it.
    if (std::find(scriptTimersRunning_.begin(), scriptTimersRunning_.end(), timer) ==
        scriptTimersRunning_.end())
        timer->start();
}

void TfrmMain::tmrScriptTimer(QTimer* timer, const AnsiString& name)
{
    // The next tick comes one period after the end of this run.
    timer->stop();
    if (name.empty() || finalized_)
        return;
    bool handled = true;
    scriptTimersRunning_.push_back(timer);
    RunNamedScript(SCRIPT_SRC_TIMER, -1, name, &handled, false);
    scriptTimersRunning_.erase(
        std::find(scriptTimersRunning_.begin(), scriptTimersRunning_.end(), timer));
    if (!finalized_)
        timer->start();
}

void TfrmMain::endDespiteScriptRuns()
{
    // The runs were broken and waited for; one that still holds the GUI
    // thread a while after the engine stopped is not coming back.
    if (scriptRunDepth_ > 0)
        ExitWatchdog::Arm(2000, 0);
}
