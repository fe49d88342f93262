#include "tests/support/Xvfb.h"

#include <cstdlib>
#include <unistd.h>

namespace {

// True once the server printed its number as a line of its own; false
// when it failed (its error text names the number after an "(EE)").
bool ReadyLine(Process& p, const std::string& n)
{
    if (!p.WaitForOutput(n + "\n", 20000))
        return false;
    const std::string out = "\n" + p.Output();
    return out.find("(EE)") == std::string::npos && out.find("\n" + n + "\n") != std::string::npos;
}

} // namespace

Xvfb::Xvfb(const std::string& screen)
{
    const char* old = getenv("DISPLAY");
    hadDisplay_ = old != nullptr;
    oldDisplay_ = old ? old : "";
    for (int i = 0; i < 50 && display_.empty(); i++) {
        const std::string n = std::to_string(200 + (getpid() * 7 + i * 13) % 700);
        server_ = std::make_unique<Process>();
        if (!server_->Start(
                {"Xvfb", ":" + n, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen}))
            return;
        if (ReadyLine(*server_, n))
            display_ = ":" + n;
    }
    if (!display_.empty())
        setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb()
{
    server_.reset();
    if (hadDisplay_)
        setenv("DISPLAY", oldDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

std::string Xvfb::Error() const
{
    if (!server_)
        return "no server started";
    return server_->Error().empty() ? server_->Output() : server_->Error();
}
