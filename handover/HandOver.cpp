/*
 * Takes the profile folder from the command line before asking for the settings path, then lets
 * those settings decide the hand-over.
 */
#include "handover/HandOver.h"

#include "config/Branding.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "config/SettingsFile.h"
#include "handover/CommandLine.h"

bool HandOverToRunningInstance(int argc, char** argv)
{
    Branding::Init();
    Paths::SetProfileDir(CommandLine::GetProfileDir(argc, argv));
    Settings settings;
    (void)ReadSettingsFile(settings, Paths::GetConfig());
    return CommandLine::HandOver(settings, argc, argv);
}
