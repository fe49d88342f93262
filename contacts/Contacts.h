#pragma once

#include "config/Utilities.h"
#include "contacts/ChangeNotifier.h"
#include "contacts/StoreFile.h"
#include "platform/AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The phone book: an ordered list of entries kept in one JSON file. GUI
// thread only. Watchers hear of every change through notifier's changed():
// a read emits it itself; whoever else changes the list (add, edit, delete,
// import) emits it afterwards, and holders of entry pointers drop them then.
class Contacts
{
  public:
    struct Entry
    {
        AnsiString description; // the name shown, and the sort key
        AnsiString company;
        AnsiString uri; // numbers: digits, SIP URIs or any text
        AnsiString uri2;
        AnsiString uri3;
        AnsiString note;
        AnsiString file; // a file belonging to the contact (or holding its note)

        // uri, else uri2, else uri3 (the first that is not empty).
        const AnsiString& GetMainUri() const;
        // By description, upper-cased as Unicode text, then compared byte by
        // byte: "bob" and "Bob" are equivalent, "émile" sorts with "Émile".
        bool operator<(const Entry& other) const;
        bool operator==(const Entry& other) const = default;
    };

    // The list in its current order, used like a std::vector. It keeps an
    // index from each number to the first entry holding it, so that number
    // look-ups (call display, one per history entry at start-up) do not scan
    // the whole phone book. Every non-const member drops the index (entries
    // appended join it at the next look-up). An entry edited later through a
    // pointer or reference taken before must be followed by EntryEdited,
    // Sort or another non-const use before the next look-up.
    class EntryList
    {
      public:
        using value_type = Entry;
        using iterator = std::vector<Entry>::iterator;
        using const_iterator = std::vector<Entry>::const_iterator;

        size_t size() const { return items.size(); }
        bool empty() const { return items.empty(); }
        const Entry& operator[](size_t i) const { return items[i]; }
        Entry& operator[](size_t i) { return Changing()[i]; }
        const Entry& at(size_t i) const { return items.at(i); }
        Entry& at(size_t i) { return Changing().at(i); }
        const Entry& front() const { return items.front(); }
        Entry& front() { return Changing().front(); }
        const Entry& back() const { return items.back(); }
        Entry& back() { return Changing().back(); }
        const_iterator begin() const { return items.begin(); }
        const_iterator end() const { return items.end(); }
        const_iterator cbegin() const { return items.cbegin(); }
        const_iterator cend() const { return items.cend(); }
        iterator begin() { return Changing().begin(); }
        iterator end() { return Changing().end(); }

        void push_back(const Entry& entry) { items.push_back(entry); }
        void push_back(Entry&& entry) { items.push_back(std::move(entry)); }
        template <typename... Args> Entry& emplace_back(Args&&... args)
        {
            return items.emplace_back(std::forward<Args>(args)...);
        }
        iterator insert(const_iterator pos, const Entry& entry)
        {
            return Changing().insert(pos, entry);
        }
        iterator erase(const_iterator pos) { return Changing().erase(pos); }
        iterator erase(const_iterator first, const_iterator last)
        {
            return Changing().erase(first, last);
        }
        void clear() { Changing().clear(); }
        void reserve(size_t n) { items.reserve(n); }
        // An entry's numbers were changed in place: the index is built
        // again at the next look-up.
        void EntryEdited() { indexed = false; }

        bool operator==(const EntryList& other) const { return items == other.items; }

        // Position of the first entry whose uri, uri2 or uri3 is exactly
        // number; npos when none is (always for an empty number).
        size_t FindNumber(const AnsiString& number) const;
        static constexpr size_t npos = static_cast<size_t>(-1);

      private:
        std::vector<Entry>& Changing()
        {
            indexed = false;
            return items;
        }
        void Index(size_t position) const;
        bool Holds(size_t position, const AnsiString& number) const;

        std::vector<Entry> items;
        mutable std::unordered_map<std::string, size_t> index;
        // The index covers the first indexedCount entries while indexed is
        // set; entries appended since join it at the next look-up (an entry
        // at the end cannot come before a number's first holder).
        mutable bool indexed = false;
        mutable size_t indexedCount = 0;
    };

    EntryList entries;
    // changed(): the list changed; entries may have moved, gone or been
    // replaced.
    ChangeNotifier notifier;

    Contacts() = default;

    void SetFilename(const AnsiString& name) { fileName = name; }
    const AnsiString& GetFilename() const { return fileName; }
    // Last-write time of the file at the start of the last read or the end
    // of the last successful write; zero when it could not be taken.
    const FILETIME& GetFileTime() const { return fileTime; }

    // Replaces the list with the file's entries, in file order, and tells
    // the watchers whatever the outcome. 0: read; 1: a value of
    // another type or a document of another shape (the entries before it
    // stay); 2: the file is missing, unreadable or not JSON (list empty).
    int Read();
    // Writes the whole list (fields as they are, "Contacts" null when empty)
    // and takes the new file time. 0, or 1 when the file could not be written
    // (logged; the file time keeps its old value). Notifies nobody.
    int Write();
    // Stable sort by Entry::operator<. Notifies nobody.
    void Sort();
    // The first entry holding the text exactly as uri, uri2 or uri3; failing
    // that, the first holding ExtractNumberFromUri of the text. nullptr for
    // an empty text or when nothing matches. Valid until the list changes.
    Entry* GetEntry(const AnsiString& uri);

  private:
    AnsiString fileName;
    FILETIME fileTime;
    StoreFile file;
};
