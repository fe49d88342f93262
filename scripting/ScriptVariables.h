#pragma once

#include "platform/AnsiString.h"

// Named texts that outlive every script run: scripts and phone plugins
// leave values here for later runs. Names compare byte-wise (case matters,
// the empty name is a name); a name set to "" differs from one never set.
// Any thread; values are copied in and out under the store's lock.
class ScriptVariables
{
  public:
    static int Set(const AnsiString& name, const AnsiString& value); // 0
    // The value and true when the name is set, else "" and false.
    static AnsiString Get(const AnsiString& name, bool& isSet);
    static int Clear(const AnsiString& name); // 0, also when never set
    static void ClearAll();
};
