#include "contacts/StoreFile.h"

#include "config/AtomicFile.h"
#include "config/FileBackup.h"
#include "config/Log.h"

#include <cerrno>
#include <cstring>
#include <sys/types.h>

namespace {

// Mode of a file the stores create: the phone book and the calls are private.
constexpr mode_t kNewFileMode = 0600;

} // namespace

void StoreFile::NoteRead(const std::string& path, int readError, bool whole)
{
    if (whole || readError == ENOENT)
        notWhole.clear();
    else
        notWhole = path;
}

int StoreFile::Write(const std::string& path, const std::string& bytes)
{
    if (!notWhole.empty() && notWhole == path) {
        std::string bakPath;
        const int err = KeepFileAside(path, &bakPath);
        if (err == 0) {
            LOG("%s could not be read whole: kept as %s\n", path.c_str(), bakPath.c_str());
        } else if (err != ENOENT) {
            // Writing now would lose the only copy of what the read missed.
            LOG("%s: %s\n", path.c_str(), strerror(err));
            return err;
        }
        notWhole.clear();
    }
    const int err = ReplaceFileContents(path, bytes, kNewFileMode);
    if (err != 0)
        LOG("%s: %s\n", path.c_str(), strerror(err));
    return err;
}
