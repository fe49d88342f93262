#pragma once

#include <string>
#include <sys/types.h>

// Replaces the file at path with bytes so that a reader (or a crash) never
// sees a cut file: the bytes go to a temporary file in the same directory,
// which is flushed to disk and then renamed over path. The file ends up with
// exactly the permission bits of mode, whatever the umask and the old file's
// mode were. Returns 0, or an errno value when anything failed; the old file
// is then untouched and no temporary file is left behind.
//
// The temporary file has one fixed name per target (".<name>.tmp" beside it),
// so a temporary left by a process killed mid-write is removed by the next
// write instead of piling up; it is created exclusively, so a symbolic link
// planted under that name is never followed.
int WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode);

// As WriteFileAtomically, for files the user may manage himself: an existing
// file keeps its permission bits (a new one gets newMode), and when path is a
// symbolic link the file it points to is replaced, so the link stays a link.
int ReplaceFileContents(const std::string& path, const std::string& bytes, mode_t newMode);

// The temporary file WriteFileAtomically uses for path.
std::string AtomicTemporaryName(const std::string& path);
