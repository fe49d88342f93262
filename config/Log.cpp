#include "config/Log.h"

#include "config/ScopedLock.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Unit-level, so they survive when the instance is destroyed and rebuilt.
// The file handle is used only under the log's lock.
FILE* logFile = nullptr;

// The log may hold SIP traces with numbers and names: owner only.
constexpr mode_t kLogFileMode = 0600;

// Opens `name` with the given open(2) flags and stdio mode; the descriptor is
// not inherited by programs the phone starts.
FILE* openLogFile(const std::string& name, int flags, const char* mode)
{
    int fd = open(name.c_str(), flags | O_CLOEXEC, kLogFileMode);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

// Appending, created when missing: the log of earlier runs is kept.
FILE* openForAppend(const std::string& name)
{
    return openLogFile(name, O_RDWR | O_APPEND | O_CREAT, "a+");
}

// Created empty or truncated, after rotation.
FILE* openTruncated(const std::string& name)
{
    return openLogFile(name, O_RDWR | O_CREAT | O_TRUNC, "w+");
}

void closeLogFile()
{
    if (logFile) {
        fclose(logFile);
        logFile = nullptr;
    }
}

// Writes the line as a text file stores it: each "\n" becomes CR LF.
void writeTextLine(const char* line, size_t len)
{
    char out[2 * CLog::kMaxLine];
    size_t n = 0;
    for (size_t i = 0; i < len; i++) {
        if (line[i] == '\n')
            out[n++] = '\r';
        out[n++] = line[i];
    }
    // Write errors are ignored: the line still reaches the callback.
    (void)fwrite(out, 1, n, logFile);
}

std::string numbered(const std::string& name, unsigned int n)
{
    return name + "." + std::to_string(n);
}

} // namespace

Mutex& CLog::LogMutex()
{
    // Never destroyed: a thread still printing while the process ends must
    // find a working lock.
    static Mutex* m = new Mutex;
    return *m;
}

void CLog::Print(const char* format, ...)
{
    ScopedLock<Mutex> lock(LogMutex());
    char buf[kMaxLine + 1];
    va_list ap;
    va_start(ap, format);
    int rc = vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    if (rc < 0)
        buf[0] = '\0';
    // A cut text keeps its line end, so the next line does not run on
    // behind it. The formatted text is gone: a second formatting tells
    // whether it ended with one.
    if (rc > kMaxLine) {
        std::vector<char> whole(static_cast<size_t>(rc) + 1);
        va_start(ap, format);
        vsnprintf(whole.data(), whole.size(), format, ap);
        va_end(ap);
        if (whole[static_cast<size_t>(rc) - 1] == '\n')
            buf[kMaxLine - 1] = '\n';
    }
    if (logFile) {
        writeTextLine(buf, strlen(buf));
        if (flush)
            fflush(logFile);
        if (maxFileSize != 0) {
            off_t size = ftello(logFile);
            if (size > 0 && static_cast<unsigned long long>(size) > maxFileSize)
                rotate();
        }
    }
    if (callbackLog)
        callbackLog(buf);
}

// Moves "<name>.N-1" to "<name>.N" ... the file itself to "<name>.1" and
// starts an empty file. Failures to delete or move are ignored; a failed
// reopen leaves logging to file off until the next SetLogToFile.
void CLog::rotate()
{
    closeLogFile();
    if (logRotateCnt >= 1) {
        for (unsigned int n = logRotateCnt; n >= 2; n--) {
            std::string to = numbered(fileName, n);
            unlink(to.c_str());
            rename(numbered(fileName, n - 1).c_str(), to.c_str());
        }
        std::string first = numbered(fileName, 1);
        unlink(first.c_str());
        rename(fileName.c_str(), first.c_str());
    }
    logFile = openTruncated(fileName);
}

int CLog::SetLogToFile(const std::string& file)
{
    ScopedLock<Mutex> lock(LogMutex());
    fileName = file;
    closeLogFile();
    if (fileName.empty())
        return -1;
    logFile = openForAppend(fileName);
    if (!logFile) {
        fileName.clear();
        return -1;
    }
    return 0;
}

// The settings are read by Print on other threads: set them under the lock.
void CLog::SetFlush(bool state)
{
    ScopedLock<Mutex> lock(LogMutex());
    flush = state;
}

void CLog::SetMaxFileSize(unsigned int size)
{
    ScopedLock<Mutex> lock(LogMutex());
    maxFileSize = size;
}

void CLog::SetLogRotateCnt(unsigned int count)
{
    ScopedLock<Mutex> lock(LogMutex());
    logRotateCnt = count;
}

void CLog::Close()
{
    ScopedLock<Mutex> lock(LogMutex());
    closeLogFile();
}
