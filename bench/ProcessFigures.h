#pragma once

// What /proc tells of a running process and its threads, for the
// benchmarks that watch the real program: context switches (each one a
// thread that slept, or was put aside, running again: its wake-ups), CPU
// time and resident memory. Header-only, as every benchmark is a program of
// its own.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// The number after "field" in a file of "Name: value" lines (status,
// smaps_rollup), 0 when the line is missing.
inline long procFieldValue(const std::string& file, const char* field)
{
    std::ifstream f(file);
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + strlen(field));
    }
    return 0;
}

// Voluntary and non-voluntary context switches of one task so far.
inline long procTaskSwitches(const std::string& statusFile)
{
    return procFieldValue(statusFile, "voluntary_ctxt_switches:") +
           procFieldValue(statusFile, "nonvoluntary_ctxt_switches:");
}

// utime + stime in clock ticks from a stat file (of the process or of one
// of its tasks); the name in parentheses may hold blanks and parentheses,
// so the fields are counted from the last ')'.
inline long procStatTicks(const std::string& statFile)
{
    std::ifstream f(statFile);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(all.substr(close + 1));
    std::string field;
    long utime = 0, stime = 0;
    // Field 3 (state) is the first after the name; utime is 14, stime 15.
    for (int n = 3; n <= 15 && rest >> field; n++) {
        if (n == 14)
            utime = std::atol(field.c_str());
        else if (n == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

inline std::vector<std::string> procTaskIds(pid_t pid)
{
    std::vector<std::string> ids;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(tasks.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.')
                ids.emplace_back(e->d_name);
        }
        closedir(d);
    }
    return ids;
}

// Context switches of every thread of the process so far.
inline long procContextSwitches(pid_t pid)
{
    long sum = 0;
    for (const std::string& id : procTaskIds(pid))
        sum += procTaskSwitches("/proc/" + std::to_string(pid) + "/task/" + id + "/status");
    return sum;
}

struct ThreadSample
{
    std::string name; // comm
    long switches = 0;
    long ticks = 0;
};

// The process at one moment: each thread living then, and the CPU time of
// the whole process (threads that have ended included).
struct ProcessSample
{
    pid_t pid = 0;
    std::map<pid_t, ThreadSample> threads; // by task id, so in the order they were made
    long ticks = 0;
    std::chrono::steady_clock::time_point at;
};

inline ProcessSample procSample(pid_t pid)
{
    ProcessSample s;
    const std::string base = "/proc/" + std::to_string(pid);
    s.pid = pid;
    s.at = std::chrono::steady_clock::now();
    s.ticks = procStatTicks(base + "/stat");
    for (const std::string& id : procTaskIds(pid)) {
        const std::string task = base + "/task/" + id;
        ThreadSample t;
        std::ifstream comm(task + "/comm");
        std::getline(comm, t.name);
        t.switches = procTaskSwitches(task + "/status");
        t.ticks = procStatTicks(task + "/stat");
        s.threads[static_cast<pid_t>(std::atol(id.c_str()))] = t;
    }
    return s;
}

// What a process did between two samples: wake-ups per second summed over
// its threads and CPU in % of one core, and the same for each thread. A
// thread is named "main" (the first one) or after its comm with a number
// counting its namesakes in the order they were made ("vorn#2": threads
// that name themselves not carry the program's name). A thread made in
// between counts from zero; one that ended in between is missing from the
// thread figures (not from the process's CPU).
struct ThreadUse
{
    std::string label;
    double wakeupsPerS = 0;
    double cpuPercent = 0;
};

struct ProcessUse
{
    double wakeupsPerS = 0;
    double cpuPercent = 0;
    std::vector<ThreadUse> threads;
};

inline ProcessUse procUse(const ProcessSample& a, const ProcessSample& b)
{
    ProcessUse u;
    const double seconds = std::chrono::duration<double>(b.at - a.at).count();
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    if (seconds <= 0)
        return u;
    u.cpuPercent = 100.0 * (b.ticks - a.ticks) * tick / seconds;
    std::map<std::string, int> namesakes;
    for (const auto& [id, t] : b.threads) {
        const auto before = a.threads.find(id);
        const long switches =
            t.switches - (before == a.threads.end() ? 0 : before->second.switches);
        const long ticks = t.ticks - (before == a.threads.end() ? 0 : before->second.ticks);
        ThreadUse n;
        n.label =
            id == b.pid ? std::string("main") : t.name + "#" + std::to_string(++namesakes[t.name]);
        n.wakeupsPerS = switches / seconds;
        n.cpuPercent = 100.0 * ticks * tick / seconds;
        u.wakeupsPerS += n.wakeupsPerS;
        u.threads.push_back(n);
    }
    return u;
}

// Resident memory in KiB: all of it (VmRSS), its anonymous part (from
// smaps_rollup) and the part in the C library's main heap (the [heap]
// mapping; the arenas of other threads are anonymous mappings of their
// own and count only in the anonymous part).
struct ResidentKiB
{
    long total = 0;
    long anonymous = 0;
    long heap = 0;
};

inline ResidentKiB procResident(pid_t pid)
{
    const std::string base = "/proc/" + std::to_string(pid);
    ResidentKiB r;
    r.total = procFieldValue(base + "/status", "VmRSS:");
    r.anonymous = procFieldValue(base + "/smaps_rollup", "Anonymous:");
    std::ifstream smaps(base + "/smaps");
    std::string line;
    bool inHeap = false;
    while (std::getline(smaps, line)) {
        // A mapping's first line starts with its address range (hex, then
        // '-'); its "Name: value" lines follow.
        const size_t dash = line.find('-');
        if (dash != std::string::npos && dash > 0 && line.find(':') > dash &&
            line.find_first_not_of("0123456789abcdef") == dash)
            inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
        else if (inHeap && line.rfind("Rss:", 0) == 0)
            r.heap += std::atol(line.c_str() + 4);
    }
    return r;
}
