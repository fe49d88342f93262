#pragma once

#include "platform/AnsiString.h"

// The lasting status texts of the program, each under an id with a
// priority: the status bar shows the first by (priority, id), the tray
// hint all of them in that order, one per line. GUI thread only.
struct OrderedStatusKey
{
    int priority = 0;
    AnsiString id;
};

bool operator<(const OrderedStatusKey& a, const OrderedStatusKey& b);

namespace AppStatus {

// Replaces the text of id (whatever its old priority); an empty text
// removes it. Shows the result.
void Set(const AnsiString& id, int priority, const AnsiString& text);
// Shows the store in the main window's status bar and tray hint.
void Update();
// What the status bar and the hint show: the first text, and all joined
// by "\r\n". Empty when nothing is stored.
AnsiString First();
AnsiString Hint();
// Forgets every text (tests and a fresh start).
void Clear();

} // namespace AppStatus
