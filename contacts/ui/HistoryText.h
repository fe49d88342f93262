#pragma once

#include "contacts/History.h"
#include "platform/AnsiString.h"

// How one call of the history is shown: the texts and the icon of its row,
// the number its actions use and its hint.
struct HistoryDisplay
{
    bool usePaiForDisplay = true;
    bool usePaiForDial = true;
    bool formatCallDurationAsHourMinSec = true;
    bool showCodecNameInHint = true;

    // Day and time of the start: "%02d  %02d:%02d:%02d".
    static AnsiString Caption(const History::Entry& entry);
    // The name shown: the asserted identity's contact name, peer name or URI
    // when it is used and present, else the entry's own.
    AnsiString Name(const History::Entry& entry) const;
    // 0 incoming connected, 1 incoming never connected, 2 outgoing
    // connected, 3 outgoing never connected.
    static int Icon(const History::Entry& entry);
    // The number the actions call, copy or look up.
    AnsiString Number(const History::Entry& entry) const;
    // The hint, as plain text with line breaks.
    AnsiString Hint(const History::Entry& entry) const;
};
