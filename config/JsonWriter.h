#pragma once

#include <string>
#include <sys/types.h>

namespace Json {
class Value;
}

// Line end used between the lines of a written document.
enum class JsonLineEnd
{
    CrLf, // the settings file and the other JSON files of the profile
    Lf,
};

// A double in the form every JSON file of the program uses: "%#.6g" in the C
// locale (whatever the process locale is), trailing zeros of the fraction cut
// down to one: 0.1 -> "0.10", 6.0 -> "6.0", 123456.0 -> "123456.",
// 1e-5 -> "1.00000e-05". NaN is written "null" and the infinities
// "1e+9999"/"-1e+9999", so the document stays valid JSON.
std::string FormatJsonDouble(double value);

// A JSON string literal: the bytes between quotes, escaping only the quote, the
// backslash and control characters; other bytes (also non-ASCII) stay raw.
std::string FormatJsonString(const std::string& bytes);

// The whole document as text: members in the key order of Json::Value,
// three spaces of indentation per level, "key" : value, an array of plain
// values on one line when it is short, a line end after the last line.
// Comments attached to values are not written.
std::string StyledJsonText(const Json::Value& root, JsonLineEnd lineEnd = JsonLineEnd::CrLf);

// The whole document on one line without spaces, followed by "\n": the
// same numbers (FormatJsonDouble) and strings (raw bytes) as StyledJsonText.
std::string CompactJsonText(const Json::Value& root);

// Writes StyledJsonText(root) to path through WriteFileAtomically (a
// temporary file renamed into place, exactly mode); 0 or an errno value.
int WriteJsonFile(const std::string& path, const Json::Value& root, mode_t mode,
                  JsonLineEnd lineEnd = JsonLineEnd::CrLf);
