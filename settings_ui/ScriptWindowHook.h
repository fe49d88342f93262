#pragma once

#include "platform/AnsiString.h"

#include <functional>

// Opens a script file in a new script window. The script window sits above
// this folder in the build's layers (it runs scripts, and the script engine
// uses the settings windows), so the settings pages cannot create it
// themselves: the main window installs the opener at start-up.
using ScriptWindowOpener = std::function<void(const AnsiString& path)>;

// Replaces the opener; an empty one switches opening off.
void SetScriptWindowOpener(ScriptWindowOpener opener);

// Opens `path` (a full path) in a new script window. False, and nothing
// opened, while no opener is installed.
bool OpenInScriptWindow(const AnsiString& path);
