#pragma once

#include "platform/AnsiString.h"

// Named first-in first-out lists of texts shared by scripts and phone
// plugins. A queue exists from its first push until it is cleared, and
// stays (empty) when pops drain it. Any thread; one lock for all queues.
class ScriptQueues
{
  public:
    static void Push(const AnsiString& name, const AnsiString& value);
    // 0 and the front value (removed); -1: no such queue; -2: it is empty.
    // `value` is left alone on -1 and -2.
    static int Pop(const AnsiString& name, AnsiString& value);
    // 0 when the queue existed and is removed, -1 when there was none.
    static int Clear(const AnsiString& name);
    // Values waiting; 0 for a queue that does not exist.
    static int GetSize(const AnsiString& name);
};
