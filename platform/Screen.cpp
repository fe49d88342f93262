/*
 * Answers the primary size from the override first, then from the query if it succeeds with both
 * dimensions positive, else from the fixed fallback. The override is returned as given, without
 * that range check.
 */
#include "platform/Screen.h"

#include <optional>

namespace Screen {

namespace {

std::optional<Size>& overrideSize()
{
    static std::optional<Size> size;
    return size;
}

Query& query()
{
    static Query q = nullptr;
    return q;
}

} // namespace

Size GetPrimarySize()
{
    if (overrideSize())
        return *overrideSize();
    Size size{};
    if (query() && query()(size) && size.width > 0 && size.height > 0)
        return size;
    return kFallbackSize;
}

void SetPrimarySizeOverride(Size size)
{
    overrideSize() = size;
}

void ClearPrimarySizeOverride()
{
    overrideSize().reset();
}

void SetQuery(Query q)
{
    query() = q;
}

} // namespace Screen
