#pragma once

#include "platform/AnsiString.h"

// Where the program's files are: one profile directory holds the settings file,
// the log, the contact, history and button files, images, scripts, plugins,
// codec modules and recordings. Set once at start-up, read afterwards.
namespace Paths {

// The profile directory without a trailing '/'; empty until SetProfileDir.
extern AnsiString profileDir;

// Trims spaces and control characters at both ends and drops one trailing
// '/'. An empty result means the executable's directory, or, when that is not
// writable, $XDG_CONFIG_HOME/<Branding::fileName> (default ~/.config/...),
// created when missing.
void SetProfileDir(const AnsiString& dir);
AnsiString GetProfileDir();

// "<profile>/img/<name>"
AnsiString GetImgFile(const char* name);
// "<profile>/<executable base name>.json"
AnsiString GetConfig();
// "<profile>/<executable base name>.log"
AnsiString GetLogFile();
// "<profile>/<executable base name>_contacts.json", "_history.json", "_buttons.json"
AnsiString GetContactsFile();
AnsiString GetHistoryFile();
AnsiString GetButtonsFile();

// The running executable (from /proc/self/exe unless overridden).
AnsiString GetExecutablePath();
// Its directory without the trailing '/' ("" for a file in the root).
AnsiString GetExecutableDir();
// Its file name without the last extension: "vorn" and "vorn.bin" give "vorn".
AnsiString GetExecutableBaseName();
// Replaces the executable's path (tests); empty goes back to /proc/self/exe.
void SetExecutablePath(const AnsiString& path);

} // namespace Paths
