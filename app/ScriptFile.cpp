/*
 * Builds the path of a script from its configured name, after checking the name's parts as text;
 * the file itself is not looked at.
 */
#include "app/ScriptFile.h"

#include "config/Log.h"
#include "config/Paths.h"

namespace {

bool leavesFolder(const AnsiString& name)
{
    if (name.empty() || name[0] == '/')
        return true;
    size_t start = 0;
    // Compares whole parts: "a/../b" is refused at its second part, while "a..b" passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == AnsiString::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool ScriptFilePath(const AnsiString& name, AnsiString& path)
{
    if (leavesFolder(name)) {
        LOG("Script name refused, it leaves the scripts folder: %s\n", name.c_str());
        return false;
    }
    path = Paths::GetProfileDir() + "/scripts/" + name;
    return true;
}
