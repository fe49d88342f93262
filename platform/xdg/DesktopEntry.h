#pragma once

#include <string>
#include <vector>

// Text of desktop entries (the freedesktop.org Desktop Entry format).
namespace DesktopEntry {

// One argument of an Exec key, quoted: inside double quotes, '"', '`', '$'
// and '\' get a backslash, and '%' is doubled. The key's string escaping is
// still to be applied (EscapeValue).
std::string QuoteArgument(const std::string& argument);

// A value's string escaping: '\' becomes "\\". False (and nothing in out)
// for a value holding a control character, which an Exec key cannot carry,
// or bytes that are not UTF-8, for which a reader drops the whole entry.
bool EscapeValue(const std::string& value, std::string& out);

} // namespace DesktopEntry
