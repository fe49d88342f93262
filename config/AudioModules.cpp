#include "config/AudioModules.h"

#include <array>

namespace {

using AudioModules::Module;

// The descriptions say what each module is on this system; the names are
// what the settings files store and stay as they are.
constexpr std::array<Module, 6> modules = {{
    {true, true, "portaudio", "PortAudio over ALSA"},
    {true, true, "winwave", "ALSA wave devices"},
    {true, true, "winwave2", "ALSA wave devices (2) - experimental"},
    {true, false, "aufile", "Wave file"},
    {true, false, "aufile_mm", "Wave file - with precise timer"},
    {true, true, "nullaudio", "Null"},
}};

constexpr const char* kFallback = "portaudio";

bool serves(const Module& m, bool output)
{
    return output ? m.output : m.input;
}

AnsiString moduleAt(int position, bool output)
{
    int n = 0;
    for (const Module& m : modules) {
        if (!serves(m, output))
            continue;
        if (n == position)
            return m.name;
        n++;
    }
    return kFallback;
}

// -1 when the name is not among the modules of that direction.
int positionOf(const AnsiString& name, bool output)
{
    int n = 0;
    for (const Module& m : modules) {
        if (!serves(m, output))
            continue;
        if (name == m.name)
            return n;
        n++;
    }
    return -1;
}

} // namespace

namespace AudioModules {

std::span<const Module> Table()
{
    return modules;
}

AnsiString GetInputModuleFromId(int position)
{
    return moduleAt(position, false);
}

AnsiString GetOutputModuleFromId(int position)
{
    return moduleAt(position, true);
}

int GetInputModuleId(const AnsiString& name)
{
    int p = positionOf(name, false);
    return p < 0 ? 0 : p;
}

int GetOutputModuleId(const AnsiString& name)
{
    int p = positionOf(name, true);
    return p < 0 ? 0 : p;
}

bool IsInput(const AnsiString& name)
{
    return positionOf(name, false) >= 0;
}

bool IsOutput(const AnsiString& name)
{
    return positionOf(name, true) >= 0;
}

} // namespace AudioModules
