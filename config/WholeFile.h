#pragma once

#include <cstddef>
#include <limits>
#include <string>

// The largest file the program's own stores (settings, buttons, contacts,
// history) read: far above anything they write, and small enough that a
// file filled by mistake, or a link to an endless one, cannot take the
// memory.
constexpr size_t kStoreFileMaxBytes = 16 * 1024 * 1024;

// Reads the whole of a regular file into bytes. Returns 0, ENOENT for a
// missing file, or another errno value (bytes then empty): EISDIR for a
// directory, EINVAL for anything else that is not a regular file (a FIFO
// would hang the reader, a device might never end), EFBIG for a file of more
// than maxBytes (also one that grows past it while it is read).
int ReadWholeFile(const std::string& path, std::string& bytes,
                  size_t maxBytes = std::numeric_limits<size_t>::max());

// The reason for an error of ReadWholeFile, for a log line.
std::string WholeFileError(int err);
