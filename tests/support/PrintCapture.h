#pragma once

#include <string>
#include <vector>

// Collects every text the engine prints (eng_print_handler_set) while it
// lives, and removes its handler when it goes away. One at a time.
class PrintCapture
{
  public:
    PrintCapture();
    ~PrintCapture();
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;

    std::vector<std::string> Texts() const;
    // All texts joined.
    std::string All() const;
    bool Contains(const std::string& part) const { return All().find(part) != std::string::npos; }
    void Clear();
};
