#pragma once

#include <string>

// Reads the whole of a regular file into bytes. Returns 0, ENOENT for a
// missing file, or another errno value (bytes then empty): EISDIR for a
// directory, EINVAL for anything else that is not a regular file (a FIFO
// would hang the reader, a device might never end).
int ReadWholeFile(const std::string& path, std::string& bytes);
