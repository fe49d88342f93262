/*
 * Installs a print handler that appends each text to one list shared by the process, and answers
 * questions from that list. A mutex guards it because prints can arrive on other threads while a
 * test reads. The list is static, so two captures alive together would share it.
 */
#include "tests/support/EnginePrint.h"

#include "engine/print.h"

#include <mutex>

namespace {
std::mutex lock;
std::vector<std::string> captured;

void capture(int, const char* text)
{
    std::lock_guard<std::mutex> g(lock);
    captured.emplace_back(text);
}
} // namespace

EnginePrintCapture::EnginePrintCapture()
{
    // Emptied before the handler is set, so texts of an earlier capture go and no new one is lost.
    clear();
    eng_print_handler_set(capture);
}

EnginePrintCapture::~EnginePrintCapture()
{
    eng_print_handler_set(nullptr);
}

std::vector<std::string> EnginePrintCapture::texts() const
{
    std::lock_guard<std::mutex> g(lock);
    return captured;
}

size_t EnginePrintCapture::count(const std::string& needle) const
{
    std::lock_guard<std::mutex> g(lock);
    size_t n = 0;
    for (const auto& t : captured)
        if (t.find(needle) != std::string::npos)
            ++n;
    return n;
}

std::string EnginePrintCapture::all() const
{
    std::lock_guard<std::mutex> g(lock);
    std::string s;
    for (const auto& t : captured)
        s += t;
    return s;
}

void EnginePrintCapture::clear()
{
    std::lock_guard<std::mutex> g(lock);
    captured.clear();
}
