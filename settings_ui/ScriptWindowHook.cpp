/*
 * Keeps one process-wide callback that the setter replaces and the open call runs, reporting false
 * while it is empty.
 */
#include "settings_ui/ScriptWindowHook.h"

#include <utility>

namespace {

ScriptWindowOpener& opener()
{
    static ScriptWindowOpener installed;
    return installed;
}

} // namespace

void SetScriptWindowOpener(ScriptWindowOpener o)
{
    opener() = std::move(o);
}

bool OpenInScriptWindow(const AnsiString& path)
{
    if (!opener())
        return false;
    opener()(path);
    return true;
}
