#include "config/Log.h"

#include <cstdarg>
#include <cstdio>

#include "config/Mutex.h"
#include "config/ScopedLock.h"

namespace {

// Unit-level, so they survive when the instance is destroyed and rebuilt.
Mutex& logMutex()
{
    static Mutex m;
    return m;
}
FILE* logFile = nullptr;

}  // namespace

void CLog::Print(const char* format, ...)
{
    ScopedLock<Mutex> lock(logMutex());
    char buf[kMaxLine + 1];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    if (logFile) {
        fputs(buf, logFile);
        if (flush)
            fflush(logFile);
    }
    if (callbackLog)
        callbackLog(buf);
}

int CLog::SetLogToFile(const std::string& file)
{
    ScopedLock<Mutex> lock(logMutex());
    fileName = file;
    if (logFile) {
        fclose(logFile);
        logFile = nullptr;
    }
    if (fileName.empty())
        return -1;
    logFile = fopen(fileName.c_str(), "a+");
    if (!logFile) {
        fileName.clear();
        return -1;
    }
    return 0;
}

void CLog::SetFlush(bool state) { flush = state; }
void CLog::SetMaxFileSize(unsigned int size) { maxFileSize = size; }
void CLog::SetLogRotateCnt(unsigned int count) { logRotateCnt = count; }

void CLog::Close()
{
    ScopedLock<Mutex> lock(logMutex());
    if (logFile) {
        fclose(logFile);
        logFile = nullptr;
    }
}
