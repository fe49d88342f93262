#include "app/Startup.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "config/Branding.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "config/SettingsFile.h"
#include "platform/Screen.h"

namespace {

// The value of "/profiledir=" (prefix without regard to case), empty when absent.
AnsiString ProfileDirArgument(int argc, char** argv)
{
    static const char prefix[] = "/profiledir=";
    for (int i = 1; i < argc; i++) {
        if (strncasecmp(argv[i], prefix, sizeof(prefix) - 1) == 0)
            return argv[i] + sizeof(prefix) - 1;
    }
    return AnsiString();
}

void LoadLogSettings()
{
    const Settings::_Logging& logging = appSettings.Logging;
    CLog* log = CLog::Instance();
    log->SetLogToFile(logging.LogToFile ? Paths::GetLogFile() : AnsiString());
    log->SetFlush(logging.Flush);
    log->SetMaxFileSize(logging.MaxFileSize);
    log->SetLogRotateCnt(logging.LogRotate);
}

}  // namespace

// Until the main window exists the program starts up, reads its settings,
// logs, writes the settings back (so a new profile gets its file) and ends.
// A settings file that could not be read and not be kept aside either is
// not written over.
int vorn_main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Screen::UseQtScreen();
    Branding::Init();
    Paths::SetProfileDir(ProfileDirArgument(argc, argv));
    if (chdir(Paths::GetProfileDir().c_str()) != 0) {
        fprintf(stderr, "Failed to set path for current directory\n");
        return 1;
    }
    // The global settings were built before any screen was known: take the
    // screen-dependent defaults again now that the display is open.
    appSettings.frmTrayNotifier = Settings::_frmTrayNotifier();
    const SettingsFileRead read = ReadSettingsFile(appSettings, Paths::GetConfig());
    LoadLogSettings();
    LOG("Application started\n");
    if (!read.report.empty()) {
        // Before the main window the log may go nowhere: say it on the
        // terminal as well.
        LOG("%s", read.report.c_str());
        fprintf(stderr, "%s", read.report.c_str());
    }
    int status = read.mayWrite ? appSettings.Write(Paths::GetConfig()) : 1;
    LOG("Application closed\n");
    CLog::Instance()->Close();
    return status == 0 ? 0 : 1;
}
