#pragma once

#include "config/Settings.h"

#include <string>

// Reading the settings file at start-up so that a file which does not read
// whole (cut by a crash, edited by hand, written by another program) is
// never lost to the defaults written back over it: its bytes are first kept
// as "<name>.bak". A member that cannot be taken keeps its default and is
// named in the report; the rest of the file is read.
struct SettingsFileRead
{
    // As Settings::Read.
    int result = 0;
    // Lines for the log saying what went wrong and where the file was kept;
    // empty when the file read whole or does not exist (a new profile).
    std::string report;
    // False when the file did not read whole and no copy of it could be
    // kept: nothing may write over it then.
    bool mayWrite = true;
};

SettingsFileRead ReadSettingsFile(Settings& settings, const std::string& fileName);
