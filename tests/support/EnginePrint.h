#pragma once

#include <string>
#include <vector>

// Collects everything the engine prints (eng_printf and friends) while the
// object lives; restores no handler afterwards (the engine has one slot).
// Lines may come from several threads at once.
class EnginePrintCapture
{
  public:
    EnginePrintCapture();
    ~EnginePrintCapture();
    EnginePrintCapture(const EnginePrintCapture&) = delete;
    EnginePrintCapture& operator=(const EnginePrintCapture&) = delete;

    // Every printed text, in order.
    std::vector<std::string> texts() const;
    // How many printed texts contain needle.
    size_t count(const std::string& needle) const;
    // Everything joined.
    std::string all() const;
    void clear();
};
