#include "platform/qt/FormSlot.h"

#include <vector>

namespace {

bool open = false;

std::vector<std::function<void()>>& built()
{
    static std::vector<std::function<void()>> list;
    return list;
}

std::vector<std::function<void()>>& atClose()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

namespace FormSlots {

void Open()
{
    open = true;
}

void Close()
{
    open = false;
    // A window going away may make another one go (or, in its destructor,
    // reach one), so take them one at a time from the end.
    while (!built().empty()) {
        std::function<void()> destroy = std::move(built().back());
        built().pop_back();
        destroy();
    }
    std::vector<std::function<void()>> forget;
    forget.swap(atClose());
    for (auto& f : forget)
        f();
}

bool IsOpen()
{
    return open;
}

void detail::Built(std::function<void()> destroy)
{
    built().push_back(std::move(destroy));
}

void detail::AtClose(std::function<void()> forget)
{
    atClose().push_back(std::move(forget));
}

} // namespace FormSlots
