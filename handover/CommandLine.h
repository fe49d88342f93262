#pragma once

#include "platform/AnsiString.h"

#include <string>
#include <vector>

class Settings;

// The program's command line: the action it asks for, parsed from
// "/vorn=..." arguments, either this process's own or those a second start
// of the program forwarded (see InstanceChannel).
class CommandLine
{
  public:
    // Not the engine's command kinds of the same names.
    enum class Action : unsigned char
    {
        NONE = 0,
        CALL = 1,
        HANGUP = 2,
        ANSWER = 3,
        SHOWWINDOW = 4,
        APP_QUIT = 5,
        PROGRAMMABLE_BTN = 6,
    };

    // Each forwarded argument travels in one slot of this many bytes, the
    // last of them always NUL.
    static constexpr size_t kSlotSize = 256;

    Action action = Action::NONE;
    AnsiString target;
    int buttonId = -1;

    // True when the arguments went to a running instance and this process
    // should end; false when it starts normally (the arguments parsed here).
    static bool Process(CommandLine& commandLine, int argc, char** argv);
    // The same hand-over with the settings given and nothing parsed: true
    // when a running instance took this start's command line (or hangs),
    // false when this start is to run on. Needs no application object, so
    // a second start can end before it builds one.
    static bool HandOver(const Settings& settings, int argc, char** argv);

    // The value of the first "/profiledir=" (without regard to case), as
    // typed; empty when absent.
    static AnsiString GetProfileDir(int argc, char** argv);

    // Interprets slots 1 to count - 1 of a buffer of count slots; slot 0
    // (the sender's program path) is never read.
    void Parse(const char* payload, int count);

    // Percent decoding; a "%" not followed by a hexadecimal digit stays as
    // it is, with what follows it.
    static std::string Decode(const std::string& text);

    // The slots of a whole command line: the program path, then each
    // argument, each cut to kSlotSize - 1 bytes.
    static std::vector<char> BuildSlots(int argc, char** argv);
    // The two slots that ask a running instance to show its window.
    static std::vector<char> BuildShowRequest();

    // The name under which a running main window is found.
    static AnsiString MainWindowCaption();
    static AnsiString MainWindowCaption(const Settings& settings);
};

extern CommandLine commandLine;
