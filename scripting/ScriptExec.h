#pragma once

// The script engine as the main window sees it. No script runs yet, so
// there is nothing to stop and nothing to wait for.
class ScriptExec
{
public:
    static void BreakAll() {}
    // Returns as soon as no script runs, at the latest after about ms.
    static void WaitForAll(unsigned /*ms*/) {}
    static bool Running() { return false; }
};
