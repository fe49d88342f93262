#include "config/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RefuseType(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

} // namespace

int ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes)
{
    bytes.clear();
    // The type is looked at before the file is opened, so a device is never
    // opened at all; the open is non-blocking besides, so a FIFO put in place
    // in between cannot hang it either, and fstat below has the last word.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno;
    if (const int err = RefuseType(st))
        return err;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else
        err = RefuseType(st);
    if (err == 0 && static_cast<unsigned long long>(st.st_size) > maxBytes)
        err = EFBIG;
    if (err == 0)
        bytes.reserve(static_cast<size_t>(st.st_size)); // one allocation for a large file
    char buffer[65536];
    while (err == 0) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
        } else if (n == 0) {
            break;
        } else if (static_cast<size_t>(n) > maxBytes - bytes.size()) {
            err = EFBIG; // it grew while it was read
        } else {
            bytes.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (err != 0)
        bytes.clear();
    return err;
}

std::string WholeFileError(int err)
{
    switch (err) {
    case EINVAL:
        return "not a regular file";
    case EFBIG:
        return "larger than " + std::to_string(kStoreFileMaxBytes / (1024 * 1024)) + " MiB";
    default:
        return strerror(err);
    }
}
