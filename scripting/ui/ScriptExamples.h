#pragma once

#include <cstddef>

// The example scripts of the script window's Help menu, in menu order; an
// item's tag is its index here. Their numbers, targets and file names are
// placeholders to edit before running.
struct ScriptExample
{
    const char* caption;
    const char* text;
};

extern const ScriptExample kScriptExamples[];
extern const size_t kScriptExampleCount;
