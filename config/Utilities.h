#pragma once

#include "platform/AnsiString.h"

#include <cstddef>
#include <cstdint>

// A file time: 100-nanosecond intervals since 1601-01-01 UTC in two halves.
struct FILETIME
{
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
    bool operator==(const FILETIME&) const = default;
};

// Only the program itself carries a version (the one it was built with);
// other files have none. "%d.%02d.%02d.%02d" (major, minor, release, build),
// empty for a file without a version.
AnsiString GetFileVersion(const AnsiString& fileName);
// The version as two words: major << 16 | minor and release << 16 | build;
// both 0 for a file without a version.
void GetFileVersionMsLs(const AnsiString& fileName, uint32_t& ms, uint32_t& ls);

// Percent-encodes text into buffer (size bytes): letters, digits and "-_."
// stay, every other byte becomes %XX (a space too). Stops at the first byte
// that no longer fits with the terminator; the result is always terminated
// (a buffer of size 0 is left alone). Returns buffer.
char* UrlEncode(char* buffer, size_t size, const char* text);

// 0 and the file's last-write time; -1 and a zeroed time when the file cannot
// be opened for reading (also a directory) or its time read.
int GetFileLastWriteTime(const AnsiString& fileName, FILETIME& time);
