#pragma once

#include "platform/AnsiString.h"

#include <vector>

// Known problems of the configuration and of this machine, looked for on
// demand: missing sound devices, an engine bound to a virtual or link-local
// adapter, unusual packet times, missing or too many codecs, no
// registration, the unstable transmit preprocessor. The checks are a fixed
// table of 15 entries; a run keeps the findings, in table order, until the
// next run. GUI thread only.
namespace Troubleshooting {

// Severity of an entry; kLevelNone (shown without image) belongs to an
// index that names no entry.
enum Level
{
    kLevelError = 0,
    kLevelWarning = 1,
    kLevelInformation = 2,
    kLevelNone = 3
};

constexpr int kEntryCount = 15;

// One finding: the entry's index and extra detail (empty for every
// finding of Perform).
struct Item
{
    int index = kEntryCount; // names no entry until set
    AnsiString text;

    int GetLevel() const;
    // "???" for an index that names no entry.
    const char* GetName() const;
    const char* GetDescription() const;
};

// Empties the list, then appends an item for every entry, in table order,
// whose check exists and fires on the global settings.
void Perform();
void AddItem(int index, const AnsiString& text);
const std::vector<Item>& GetItems();

} // namespace Troubleshooting
