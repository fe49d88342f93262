#pragma once

#include <string>

// Standard base64 ("+/"), or with fileNameSafe the alphabet ending in "-,"
// (not RFC 4648's "-_"), so the text can be part of a file name. A final
// group of one or two bytes is padded with "=" to four characters in both
// alphabets; an empty input gives "".
std::string base64_encode(const unsigned char* bytes, unsigned int length, bool fileNameSafe);
