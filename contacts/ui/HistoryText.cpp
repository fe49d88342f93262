/*
 * Builds the texts, icon index and number that stand for one history entry. The functions read
 * only the entry and the display flags and change neither, so a new flag value takes effect at the
 * next call. Name and Number each have their own flag for preferring the asserted identity, so the
 * name shown and the number dialled can come from different fields.
 */
#include "contacts/ui/HistoryText.h"

#include <cstdio>
#include <string>

namespace {

// For short texts only: snprintf cuts whatever exceeds 63 characters. Names and URIs are therefore
// joined as strings and not passed through here.
template <typename... Args> AnsiString Format(const char* format, Args... args)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Returns one of its arguments by reference, so a result that is kept must not come from a
// temporary.
const AnsiString& FirstNonEmpty(const AnsiString& a, const AnsiString& b)
{
    return a.empty() ? b : a;
}

} // namespace

AnsiString HistoryDisplay::Caption(const History::Entry& entry)
{
    const History::Entry::Timestamp& ts = entry.timestamp;
    return Format("%02d  %02d:%02d:%02d", ts.day, ts.hour, ts.min, ts.sec);
}

AnsiString HistoryDisplay::Name(const History::Entry& entry) const
{
    if (usePaiForDisplay && !entry.paiUri.empty())
        return FirstNonEmpty(FirstNonEmpty(entry.paiContactName, entry.paiPeerName), entry.paiUri);
    return FirstNonEmpty(FirstNonEmpty(entry.contactName, entry.peerName), entry.uri);
}

// The value is an index into HistoryIcons() and has to follow the order of that array.
int HistoryDisplay::Icon(const History::Entry& entry)
{
    const bool connected = entry.time >= 1;
    if (entry.incoming)
        return connected ? 0 : 1;
    return connected ? 2 : 3;
}

AnsiString HistoryDisplay::Number(const History::Entry& entry) const
{
    if (usePaiForDial && !entry.paiUri.empty())
        return entry.paiUri;
    return entry.uri;
}

AnsiString HistoryDisplay::Hint(const History::Entry& entry) const
{
    const History::Entry::Timestamp& ts = entry.timestamp;
    const char* status = "";
    if (entry.time == 0)
        status = entry.incoming ? " (unanswered)" : " (not completed)";
    AnsiString hint =
        Format("%02d.%02d  %02d:%02d:%02d     ", ts.month, ts.day, ts.hour, ts.min, ts.sec);
    hint += entry.incoming ? "Incoming call" : "Outgoing call";
    hint += status;
    hint += "\n";

    AnsiString paiBlock;
    // Without an asserted URI the block stays empty, and appending it below adds nothing.
    if (!entry.paiUri.empty()) {
        paiBlock = "\nPAI:   ";
        const AnsiString& paiName = FirstNonEmpty(entry.paiContactName, entry.paiPeerName);
        paiBlock += paiName.empty() ? entry.paiUri : paiName + "   " + entry.paiUri;
    }
    const AnsiString& name = FirstNonEmpty(entry.contactName, entry.peerName);
    const AnsiString numberBlock =
        name.empty() ? "\n" + entry.uri : "\n" + name + "   " + entry.uri;
    // With the asserted identity preferred, equal URIs would list the same number twice, so the
    // entry's own block is then left out.
    const bool differs = entry.uri != entry.paiUri;
    if (usePaiForDisplay) {
        hint += paiBlock;
        if (differs)
            hint += numberBlock;
    } else if (differs) {
        hint += numberBlock;
        hint += paiBlock;
    }

    if (entry.time > 0) {
        if (formatCallDurationAsHourMinSec) {
            // 3725 seconds give 1, 2 and 5, shown as "1:02:05"; 125 seconds have no hours and show
            // as "2:05".
            const int h = entry.time / 3600;
            const int m = (entry.time % 3600) / 60;
            const int s = entry.time % 60;
            hint += h > 0 ? Format("\nCall time: %d:%02d:%02d", h, m, s)
                          : Format("\nCall time: %d:%02d", m, s);
        } else {
            hint += Format("\nCall time: %d s", entry.time);
        }
    }
    if (showCodecNameInHint && !entry.codecName.empty())
        hint += "\nCodec: " + entry.codecName;
    return hint;
}
