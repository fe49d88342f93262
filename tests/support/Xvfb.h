#pragma once

#include "tests/support/Process.h"

#include <memory>
#include <string>

// An X server of the test's own (Xvfb) on a display number no other test
// program holds, with DISPLAY pointing at it while the object lives. Test
// programs run side by side: each tries its own numbers, and a number
// another server holds makes Xvfb end at once. The server prints its
// number once it accepts clients. `screen` is its WIDTHxHEIGHTxDEPTH.
class Xvfb
{
  public:
    explicit Xvfb(const std::string& screen = "320x240x24");
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Empty when no server could be started; Error() says why.
    const std::string& Display() const { return display_; }
    std::string Error() const;

  private:
    std::unique_ptr<Process> server_;
    std::string display_;
    std::string oldDisplay_;
    bool hadDisplay_ = false;
};
