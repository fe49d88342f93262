#pragma once

#include "config/Mutex.h"
#include "config/Singleton.h"

#include <functional>
#include <string>

// The one process-wide log. Any thread may print; every line goes to the log
// file (when one is open) and to one callback (the log window), both under the
// log's lock, so lines never interleave and reach file and window in the same
// order. The log adds no time stamp, level or line end: callers end their
// formats with "\n" themselves.
//
// The file is a text file with CR LF line ends: each "\n" of a line is stored
// as CR LF and counts two bytes towards the size limit. It is appended to
// across runs and created readable by the owner only, as it may hold private
// data (SIP traces, numbers, names).
class CLog : public CSingleton<CLog>
{
  public:
    using Callback = std::function<void(const char* text)>;

    // Set by the entry point once the log window exists; called with the
    // log's lock held. Whoever replaces or clears it while other threads may
    // print takes LogMutex() around the assignment.
    Callback callbackLog;

    // Formats one line (cut to kMaxLine characters), writes it to the open
    // file (rotating it past the size limit) and hands it to callbackLog.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Closes the current file. Empty name: stop logging to file, -1.
    // Otherwise opens the file for appending (created when missing); 0 on
    // success, -1 on failure, which also forgets the name.
    int SetLogToFile(const std::string& file);
    void SetFlush(bool state);
    // Size in bytes above which the file is rotated; 0: never.
    void SetMaxFileSize(unsigned int size);
    // Number of old files kept as "<name>.1" ... "<name>.N"; 0: the file is
    // emptied when it passes the size limit.
    void SetLogRotateCnt(unsigned int count);
    // Closes the file if one is open.
    void Close();
    // The name given to the last SetLogToFile; empty when it failed.
    const std::string& GetFileName() const { return fileName; }

    // The log's lock. It is not part of the instance: it lives as long as the
    // process, as does the open file, so both survive Destroy()/Instance().
    static Mutex& LogMutex();

    // Longest line kept; longer texts are cut to this many characters.
    static constexpr int kMaxLine = 2046;

  private:
    friend class CSingleton<CLog>;
    CLog() = default;

    void rotate();

    std::string fileName;
    bool flush = false;
    unsigned int maxFileSize = 0;
    unsigned int logRotateCnt = 0;
};

// Shorthand used everywhere: LOG("text %d\n", n).
#define LOG(...) CLog::Instance()->Print(__VA_ARGS__)
