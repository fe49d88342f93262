#pragma once

#include "platform/AnsiString.h"

// A new script window on the script file at `path`, for the settings
// window's Scripts page and the button editor. Both are modal: the script
// window belongs to the modal window that asks for it, so it can be used
// while that one stays open; without one it belongs to the main window.
void OpenScriptWindowOnFile(const AnsiString& path);
