#pragma once

#include <string>

// Text handled as a list of lines, the way the script window and the
// settings patch window load and save their editors' text: a line ends at
// CR LF, LF or a lone CR; a line break at the very end opens no further line.

// The lines of `text`, each ended with CR LF ("" for an empty text).
std::string CrLfLines(const std::string& text);

// Reads the file at `path` and gives its lines joined by CR LF, with a line
// break after the last one. Returns 0 or the errno value of the failure
// (text then empty); see ReadWholeFile for what is refused.
int LoadTextLines(const std::string& path, std::string& text);
