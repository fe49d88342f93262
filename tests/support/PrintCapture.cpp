/*
 * Gathers the engine's texts in one list for the whole program, because the print handler is a
 * plain function that gets no object. The mutex lets a thread print while the test reads.
 */
#include "tests/support/PrintCapture.h"

#include "engine/print.h"

#include <mutex>

namespace {

std::mutex textsMutex;
std::vector<std::string> texts;

void capture(int level, const char* text)
{
    (void)level;
    std::lock_guard<std::mutex> lock(textsMutex);
    texts.emplace_back(text);
}

} // namespace

PrintCapture::PrintCapture()
{
    // Emptied before the handler goes in, so nothing from an earlier capture shows up.
    Clear();
    eng_print_handler_set(capture);
}

PrintCapture::~PrintCapture()
{
    eng_print_handler_set(nullptr);
}

std::vector<std::string> PrintCapture::Texts() const
{
    std::lock_guard<std::mutex> lock(textsMutex);
    return texts;
}

std::string PrintCapture::All() const
{
    std::lock_guard<std::mutex> lock(textsMutex);
    std::string all;
    for (const std::string& t : texts)
        all += t;
    return all;
}

void PrintCapture::Clear()
{
    std::lock_guard<std::mutex> lock(textsMutex);
    texts.clear();
}
