#include "config/FileBackup.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/AtomicFile.h"

int KeepFileAside(const std::string& path, std::string* bakPath)
{
    const std::string bak = path + ".bak";
    if (bakPath)
        *bakPath = bak;

    int err = 0;
    std::string bytes;
    struct stat st;
    // Non-blocking, so a FIFO under the name cannot hang us; it is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    while (err == 0) {
        char buf[65536];
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
        } else if (n == 0) {
            break;
        } else {
            bytes.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (err == 0)
        err = WriteFileAtomically(bak, bytes, st.st_mode & 07777);
    return err;
}
