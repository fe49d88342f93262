#pragma once

#include "platform/AnsiString.h"

#include <functional>

// How the program calls itself and whether call recording is built in. A build
// changes these through the string table compiled into the binary (values set
// in CMake), without touching code.
namespace Branding {

// Display name: default window title and caption.
extern AnsiString appName;
// Lower-case name: command-line switch prefix, URL-protocol name.
extern AnsiString fileName;
// The call-recording feature is present.
extern bool recordingEnabled;

// String table ids read by Init.
constexpr unsigned int kIdRecording = 1002; // exactly "RECORDING_ENABLED" switches recording on
constexpr unsigned int kIdAppName = 1003;   // non-empty text replaces appName
constexpr unsigned int kIdFileName = 1004;  // non-empty text replaces fileName

// Returns the text of an id, empty when the table has none.
using StringTable = std::function<AnsiString(unsigned int id)>;

// The table compiled into this build.
AnsiString BuiltInString(unsigned int id);

// Replaces the table Init reads (tests); an empty function restores the
// built-in one.
void SetStringTable(StringTable table);

// Reads the three entries; a missing or empty entry changes nothing.
void Init();

} // namespace Branding
