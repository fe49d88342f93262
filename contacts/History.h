#pragma once

#include "contacts/ChangeNotifier.h"
#include "contacts/StoreFile.h"
#include "platform/AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

// The list of past calls, newest first, at most kMaxEntries, kept in one JSON
// file. GUI thread only. Watchers hear through notifier's changed() after a
// successful read, an added call and a clearing; others read entries and
// never change it.
class History
{
  public:
    struct Entry
    {
        // Local time of the call's start.
        struct Timestamp
        {
            int16_t year = 0;
            int16_t month = 0;
            int16_t day = 0;
            int16_t hour = 0;
            int16_t min = 0;
            int16_t sec = 0;
            int16_t msec = 0;
            bool operator==(const Timestamp& other) const = default;
        };

        Timestamp timestamp;
        AnsiString uri;         // remote party
        AnsiString peerName;    // its display name as signalled
        AnsiString contactName; // phone-book name of uri; never stored
        AnsiString paiUri;      // from P-Asserted-Identity, empty without one
        AnsiString paiPeerName;
        AnsiString paiContactName; // phone-book name of paiUri; never stored
        bool incoming = false;
        int time = 0; // seconds connected; 0 when never connected
        AnsiString codecName;
        bool operator==(const Entry& other) const = default;
    };

    // Contact name for a number or URI; the empty text when none.
    using Lookup = std::function<AnsiString(const AnsiString& uri)>;

    static constexpr size_t kMaxEntries = 1000;

    std::deque<Entry> entries;
    // changed(): rows shown from the list are out of date.
    ChangeNotifier notifier;

    History() = default;

    void SetFilename(const AnsiString& name) { fileName = name; }
    const AnsiString& GetFilename() const { return fileName; }

    // Keeps lookup for the contact names and replaces the list with the
    // file's first kMaxEntries calls, in file order, names looked up. 0: read
    // (watchers told); 1: read, but calls that did not read (a value of
    // another type, a time-stamp part beyond 16 bits) were skipped, each
    // logged, the others taken and watchers told; also 1 for a
    // document of another shape, which changes nothing; 2: the file is
    // missing, empty, not a regular file, too large or not JSON, nothing
    // changed. Unless every call read, the file is kept as "<name>.bak"
    // before the next write over it.
    int Read(Lookup lookup);
    // Removes one earlier record of the same call (same URIs, direction and
    // time stamp to the millisecond), looks up the contact names (empty
    // without a lookup), puts the entry first, drops the oldest past
    // kMaxEntries, tells the watchers.
    void AddEntry(Entry& entry);
    // Removes every entry and tells the watchers; the file is not touched.
    void Clear();
    // Writes the whole list ("CallHistory" an empty array when empty).
    // 0, or 1 when the file could not be written (logged).
    int Write();

  private:
    AnsiString fileName;
    Lookup lookup;
    StoreFile file;
};
