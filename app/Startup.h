#pragma once

#include "platform/AnsiString.h"

// The program's entry: start-up order, then the event loop; returns the exit
// code (0, or 1 when an error ended it).
int vorn_main(int argc, char** argv);

// Creates the profile folder (mode 0700, with its parents) when it is
// missing and makes it the current directory; false when either fails.
bool MakeProfileDirCurrent(const AnsiString& dir);

// Creates the forms, places the contact pop-up, arms the start-up timer,
// shows the main window unless it starts in the tray, connects the log
// window and logs the start. settingsMayWrite: the settings file may be
// replaced at the end.
void StartForms(bool settingsMayWrite);
