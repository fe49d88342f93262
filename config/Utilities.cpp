#include "config/Utilities.h"

#include "config/Paths.h"
#include "vorn_build.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameFile(const char* a, const char* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The running program, under its own path or another link to it.
bool IsOwnExecutable(const AnsiString& fileName)
{
    if (fileName.empty())
        return false;
    if (fileName == Paths::GetExecutablePath())
        return true;
    return SameFile(fileName.c_str(), "/proc/self/exe");
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

} // namespace

AnsiString GetFileVersion(const AnsiString& fileName)
{
    if (!IsOwnExecutable(fileName))
        return AnsiString();
    char text[64];
    snprintf(text, sizeof(text), "%d.%02d.%02d.%02d", VORN_VERSION_MAJOR, VORN_VERSION_MINOR,
             VORN_VERSION_RELEASE, VORN_VERSION_BUILD);
    return text;
}

void GetFileVersionMsLs(const AnsiString& fileName, uint32_t& ms, uint32_t& ls)
{
    ms = 0;
    ls = 0;
    if (!IsOwnExecutable(fileName))
        return;
    ms =
        static_cast<uint32_t>(VORN_VERSION_MAJOR) << 16 | static_cast<uint32_t>(VORN_VERSION_MINOR);
    ls = static_cast<uint32_t>(VORN_VERSION_RELEASE) << 16 |
         static_cast<uint32_t>(VORN_VERSION_BUILD);
}

char* UrlEncode(char* buffer, size_t size, const char* text)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    static const char hex[] = "0123456789ABCDEF";
    size_t used = 0;
    for (const char* p = text ? text : ""; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const size_t room = size - used;
        if (IsUnreserved(c)) {
            if (room < 2)
                break;
            buffer[used++] = static_cast<char>(c);
        } else {
            if (room < 4)
                break;
            buffer[used++] = '%';
            buffer[used++] = hex[c >> 4];
            buffer[used++] = hex[c & 0x0F];
        }
    }
    buffer[used] = '\0';
    return buffer;
}

int GetFileLastWriteTime(const AnsiString& fileName, FILETIME& time)
{
    time = FILETIME();
    if (fileName.empty())
        return -1;
    // The time of a file that can be opened for reading: a file the user may
    // not read, or a directory, has none to offer the callers that reload it.
    // Non-blocking, so a FIFO under the name cannot hang the file watch.
    const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    if (!ok)
        return -1;
    // Seconds from 1601 to 1970, then 100-ns ticks.
    constexpr int64_t kEpochDifference = 11644473600LL;
    const int64_t ticks =
        (static_cast<int64_t>(st.st_mtim.tv_sec) + kEpochDifference) * 10000000LL +
        st.st_mtim.tv_nsec / 100;
    const uint64_t value = ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
    time.dwLowDateTime = static_cast<uint32_t>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<uint32_t>(value >> 32);
    return 0;
}
