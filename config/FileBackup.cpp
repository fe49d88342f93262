/*
 * Copies a file to a ".bak" beside it, reading it whole before writing atomically.
 */
#include "config/FileBackup.h"

#include "config/AtomicFile.h"
#include "config/WholeFile.h"

#include <cerrno>
#include <sys/stat.h>

int KeepFileAside(const std::string& path, std::string* bakPath)
{
    const std::string bak = path + ".bak";
    // Set before the read, so the caller gets the name even on failure.
    if (bakPath)
        *bakPath = bak;

    std::string bytes;
    int err = ReadWholeFile(path, bytes, kStoreFileMaxBytes);
    struct stat st;
    if (err == 0 && stat(path.c_str(), &st) != 0)
        err = errno;
    if (err == 0)
        err = WriteFileAtomically(bak, bytes, st.st_mode & 07777);
    return err;
}
