#include "config/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

int WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Makes the rename itself survive a crash; a directory that cannot be opened
// or synced (some file systems refuse) does not make the write fail.
void SyncDirectory(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

int WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode)
{
    if (path.empty() || path.back() == '/')
        return EINVAL;
    const std::string dir = DirectoryOf(path);
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string pattern = dir + "/." + name + ".XXXXXX";
    std::vector<char> tmpName(pattern.begin(), pattern.end());
    tmpName.push_back('\0');

    int err = 0;
    const int fd = mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (fchmod(fd, mode & 07777) != 0)
        err = errno;
    if (err == 0)
        err = WriteAll(fd, bytes);
    if (err == 0 && fsync(fd) != 0)
        err = errno;
    if (close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && rename(tmpName.data(), path.c_str()) != 0)
        err = errno;
    if (err != 0)
        unlink(tmpName.data());
    else
        SyncDirectory(dir);
    return err;
}
