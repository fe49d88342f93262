#include "config/Settings.h"

#include "config/Branding.h"
#include "platform/Screen.h"

#include <algorithm>

// Built before main: the branding globals hold their built-in names by then
// (they are constant-initialised), so the defaults carry the built-in name.
Settings appSettings;

Settings::_frmMain::_frmMain()
    : CustomCaption(Branding::appName), CustomApplicationTitle(Branding::appName)
{
    SpeedDialWidth.fill(105);
}

Settings::_frmTrayNotifier::_frmTrayNotifier()
{
    const Screen::Size screen = Screen::GetPrimarySize();
    // Lower right corner, above a taskbar of 32 pixels.
    PosX = screen.width - kWidth;
    PosY = screen.height - kHeight - 32;
}

Settings::_Integration::_Integration() : Protocol(Branding::fileName) {}

void Settings::_ScriptWindow::AddMru(const AnsiString& item)
{
    MRU.erase(std::remove(MRU.begin(), MRU.end(), item), MRU.end());
    MRU.push_back(item);
    if (MRU.size() > kMaxMru)
        MRU.erase(MRU.begin(), MRU.end() - kMaxMru);
}
