#pragma once

// The program proper lives in a module beside the executable, so that a
// start which only hands its command line to a running instance never
// loads the GUI toolkit and its libraries (their loading is most of such a
// start's time).
namespace ProgramModule {

// Loads the module fileName from the executable's folder and returns what
// its entry function (int entry(int argc, char** argv)) returns; 1, with
// the reason on stderr, when it cannot be loaded.
int Run(const char* fileName, const char* entry, int argc, char** argv);

} // namespace ProgramModule
