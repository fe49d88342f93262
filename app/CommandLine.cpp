/*
 * Finds the profile directory among the arguments: the first one that starts with the prefix wins,
 * and the program name is skipped.
 */
#include "app/CommandLine.h"

#include <strings.h>

CommandLine commandLine;

bool CommandLine::Process(CommandLine& /*commandLine*/, int /*argc*/, char** /*argv*/)
{
    return false;
}

AnsiString CommandLine::ProfileDirArgument(int argc, char** argv)
{
    static const char prefix[] = "/profiledir=";
    for (int i = 1; i < argc; i++) {
        if (strncasecmp(argv[i], prefix, sizeof(prefix) - 1) == 0)
            return argv[i] + sizeof(prefix) - 1;
    }
    return AnsiString();
}
