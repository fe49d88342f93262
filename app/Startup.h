#pragma once

#include "platform/AnsiString.h"

// The program's entry: start-up order, then the event loop; returns the exit
// code (0, or 1 when an error ended it).
int vorn_main(int argc, char** argv);

// Creates the profile folder (mode 0700, with its parents) when it is
// missing and makes it the current directory; false when either fails.
bool MakeProfileDirCurrent(const AnsiString& dir);
