#pragma once

#include <string>

// Keeps a copy of a file that could not be read whole before anything writes
// over it, so a typo or a cut file never costs the user his data: the bytes
// of path go unchanged to path + ".bak" (replacing an older copy) with the
// original's permission bits. Returns 0, ENOENT when path does not exist, or
// another errno value (a file that ReadWholeFile refuses for the stores, not
// regular or too large, cannot be kept); bakPath, when given, receives the
// copy's name.
int KeepFileAside(const std::string& path, std::string* bakPath = nullptr);
