#include "config/AtomicFile.h"

#include <cerrno>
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

// Follows symbolic links from path to the name of the file they end at (which
// need not exist yet); a relative link is taken from the link's directory.
int ResolveLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode))
            return 0;
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(target.c_str(), buf.data(), buf.size());
        if (n < 0)
            return errno;
        if (static_cast<size_t>(n) >= buf.size())
            return ENAMETOOLONG;
        const std::string link(buf.data(), static_cast<size_t>(n));
        target = (!link.empty() && link[0] == '/') ? link : DirectoryOf(target) + "/" + link;
    }
    return ELOOP;
}

} // namespace

std::string AtomicTemporaryName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return DirectoryOf(path) + "/." + name + ".tmp";
}

int WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode)
{
    return WriteFileAtomically(path, bytes, mode, AtomicWriteOptions());
}

int WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode,
                        const AtomicWriteOptions& options)
{
    if (path.empty() || path.back() == '/')
        return EINVAL;
    const std::string tmpName = AtomicTemporaryName(path);

    // Whatever stands under the temporary name is a leftover of a killed
    // write (or something planted there): it goes, and O_EXCL makes sure we
    // write into a new file of our own, never through a link.
    if (unlink(tmpName.c_str()) != 0 && errno != ENOENT)
        return errno;
    int err = 0;
    // Created with the umask's say, or private until fchmod sets the bits.
    const mode_t createMode = options.umaskApplies ? (mode & 07777) : 0600;
    const int fd =
        open(tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
    if (fd < 0)
        return errno;
    if (!options.umaskApplies && fchmod(fd, mode & 07777) != 0)
        err = errno;
    if (err == 0)
        err = WriteAll(fd, bytes);
    if (err == 0 && options.flushToDisk && fsync(fd) != 0)
        err = errno;
    if (close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && rename(tmpName.c_str(), path.c_str()) != 0)
        err = errno;
    if (err != 0)
        unlink(tmpName.c_str());
    else if (options.flushToDisk)
        SyncDirectory(DirectoryOf(path));
    return err;
}

int ReplaceFileContents(const std::string& path, const std::string& bytes, mode_t mode,
                        ReplacedMode rule)
{
    std::string target;
    int err = ResolveLinks(path, target);
    if (err != 0)
        return err;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode))
            return EINVAL;
        if (rule == ReplacedMode::KeepExisting)
            mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return errno;
    }
    return WriteFileAtomically(target, bytes, mode);
}
