#include "config/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    // Non-blocking, so opening a FIFO returns at once; it is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    struct stat st;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else
        bytes.reserve(static_cast<size_t>(st.st_size)); // one allocation for a large file
    char buffer[65536];
    while (err == 0) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
        } else if (n == 0) {
            break;
        } else {
            bytes.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (err != 0)
        bytes.clear();
    return err;
}
