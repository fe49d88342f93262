#pragma once

#include <string>
#include <sys/types.h>

// How WriteFileAtomically writes; the defaults suit a stored file.
struct AtomicWriteOptions
{
    // The file and the rename are flushed to disk before the call returns.
    // A file rewritten every second and read only on this machine does
    // without: the rename alone keeps its readers from a cut file.
    bool flushToDisk = true;
    // The file gets mode less the process's umask, as any new file would,
    // instead of exactly mode's bits.
    bool umaskApplies = false;
};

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
// planted under that name is never followed. options may leave out the
// flush and let the umask apply, for the status file.
int WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode);
int WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode,
                        const AtomicWriteOptions& options);

// Which permission bits ReplaceFileContents gives the file it writes.
enum class ReplacedMode
{
    KeepExisting, // an existing file keeps its own; a new one gets the mode given
    Given,        // always the mode given (a file that holds a password)
};

// As WriteFileAtomically, for the files the user may manage himself (the
// settings, buttons, contacts and history files among them): when path is a
// symbolic link, the file it ends at is replaced, with the temporary file
// beside that file, so the link stays a link, as an editor leaves it. A path
// that ends at something other than a regular file (a device, a FIFO, a
// directory) is refused with EINVAL or EISDIR and left as it is: renaming
// over it would replace the device or FIFO itself.
int ReplaceFileContents(const std::string& path, const std::string& bytes, mode_t mode,
                        ReplacedMode rule = ReplacedMode::KeepExisting);

// The temporary file WriteFileAtomically uses for path.
std::string AtomicTemporaryName(const std::string& path);
