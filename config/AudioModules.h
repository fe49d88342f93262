#pragma once

#include "platform/AnsiString.h"

#include <span>

// The sound modules that capture or play audio: the settings store a
// module's name, the drop-down lists show its description. An item's index
// in a filled list is the module's position among the input (capture or
// file source) or the output (playback) modules. Names compare exactly,
// letter case included.
namespace AudioModules {

struct Module
{
    bool input;
    bool output;
    const char* name;
    const char* description;
};

// All six modules in table order.
std::span<const Module> Table();

// The name at that position of the input (output) modules; "portaudio"
// when the position is outside them.
AnsiString GetInputModuleFromId(int position);
AnsiString GetOutputModuleFromId(int position);

// The position of that name among the input (output) modules; 0 when the
// name is not one of them.
int GetInputModuleId(const AnsiString& name);
int GetOutputModuleId(const AnsiString& name);

bool IsInput(const AnsiString& name);
bool IsOutput(const AnsiString& name);

} // namespace AudioModules
