#pragma once

#include <string>
#include <vector>

// Reads a desktop entry back as a launcher does (the freedesktop.org
// Desktop Entry rules), for checking the entries the program writes.
namespace DesktopEntryExec {

// The value of a key of the [Desktop Entry] group, string escapes (\s \n
// \t \r \\) undone; false when the group or the key is missing.
bool Value(const std::string& fileText, const std::string& key, std::string& value);

// The argument vector of an Exec value for one URL (%u) or none. False,
// with the reason, for what the rules do not allow: a reserved character
// outside quotes, an unknown escape inside them, an unterminated quote, a
// field code inside quotes or an unknown field code.
bool Arguments(const std::string& exec, const std::string& url, std::vector<std::string>& argv,
               std::string& error);

} // namespace DesktopEntryExec
