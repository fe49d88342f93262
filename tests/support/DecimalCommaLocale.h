#pragma once

#include <string>

// Switches the whole process (setlocale LC_ALL) to a locale whose decimal
// separator is a comma, so tests can show that what the program writes does
// not depend on the user's locale. The locale is generated once with
// localedef into the test build folder when the system has none installed.
// Returns false, with the reason, when no such locale can be had.
bool UseDecimalCommaLocale(std::string& why);

// Back to the "C" locale.
void RestoreCLocale();
