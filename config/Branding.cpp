/*
 * Holds the program's names and recording switch at their defaults until Init overwrites them from
 * a string table, so a replacement table has to be set before Init runs.
 */
#include "config/Branding.h"

#include "vorn_build.h"

namespace Branding {

AnsiString appName = "Vorn";
AnsiString fileName = "vorn";
bool recordingEnabled = false;

namespace {
StringTable& Table()
{
    // Built on first use, so it exists even when called during another file's static
    // initialisation.
    static StringTable table;
    return table;
}
} // namespace

AnsiString BuiltInString(unsigned int id)
{
    switch (id) {
    case kIdRecording:
        return VORN_BRAND_RECORDING;
    case kIdAppName:
        return VORN_BRAND_APPNAME;
    case kIdFileName:
        return VORN_BRAND_FILENAME;
    default:
        return AnsiString();
    }
}

void SetStringTable(StringTable table)
{
    Table() = std::move(table);
}

void Init()
{
    const StringTable& table = Table();
    auto read = [&table](unsigned int id) { return table ? table(id) : BuiltInString(id); };

    // Nothing here resets the flag: a later Init with another table leaves it on.
    if (read(kIdRecording) == "RECORDING_ENABLED")
        recordingEnabled = true;
    AnsiString text = read(kIdAppName);
    if (!text.empty())
        appName = text;
    text = read(kIdFileName);
    if (!text.empty())
        fileName = text;
}

} // namespace Branding
