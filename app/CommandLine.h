#pragma once

#include "platform/AnsiString.h"

// The program's command line. For now only the profile directory is taken
// from it; nothing is handed to a running instance.
class CommandLine
{
public:
    // True when the arguments went to a running instance and this process
    // should end; false after parsing them into `commandLine`.
    static bool Process(CommandLine& commandLine, int argc, char** argv);

    // The value of "/profiledir=" (without regard to case), empty when absent.
    static AnsiString ProfileDirArgument(int argc, char** argv);
};

extern CommandLine commandLine;
