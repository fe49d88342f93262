#pragma once

#include <functional>
#include <string>

#include "config/Singleton.h"

// The one process-wide log. Any thread may print; every line goes to the log
// file (when one is open) and to one callback (the log window), both under the
// log's lock, so lines never interleave.
class CLog : public CSingleton<CLog>
{
public:
    using Callback = std::function<void(const char* text)>;

    // Set by the entry point once the log window exists; called with the
    // log's lock held.
    Callback callbackLog;

    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Empty name: stop logging to file and return -1. Otherwise open the file
    // for appending (created 0600 when missing); 0 on success, -1 on failure.
    int SetLogToFile(const std::string& file);
    void SetFlush(bool state);
    void SetMaxFileSize(unsigned int size);
    void SetLogRotateCnt(unsigned int count);
    void Close();

    // Longest line kept; longer texts are cut to this many characters.
    static constexpr int kMaxLine = 2046;

private:
    friend class CSingleton<CLog>;
    CLog() = default;

    std::string fileName;
    bool flush = false;
    unsigned int maxFileSize = 0;
    unsigned int logRotateCnt = 0;
};

// Shorthand used everywhere: LOG("text %d\n", n).
#define LOG(...) CLog::Instance()->Print(__VA_ARGS__)
