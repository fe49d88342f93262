#pragma once

#include <string>
#include <sys/types.h>

// Replaces the file at path with bytes so that a reader (or a crash) never
// sees a cut file: the bytes go to a temporary file in the same directory,
// which is flushed to disk and then renamed over path. The file ends up with
// exactly the permission bits of mode, whatever the umask and the old file's
// mode were. Returns 0, or an errno value when anything failed; the old file
// is then untouched and no temporary file is left behind.
int WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode);
