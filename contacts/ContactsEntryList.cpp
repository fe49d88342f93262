/*
 * Picks an entry's main number, orders entries and finds them by number. FindNumber builds the
 * index when needed, extends it over appended entries and checks each hit against the entry
 * itself.
 */
#include "contacts/Contacts.h"
#include "contacts/UpperCase.h"

const AnsiString& Contacts::Entry::GetMainUri() const
{
    if (!uri.empty())
        return uri;
    if (!uri2.empty())
        return uri2;
    return uri3;
}

bool Contacts::Entry::operator<(const Entry& other) const
{
    return UpperCaseUtf8(description) < UpperCaseUtf8(other.description);
}

void Contacts::EntryList::Index(size_t position) const
{
    const Entry& entry = items[position];
    // emplace leaves an existing key alone, so with positions indexed in rising order the first
    // holder of a shared number wins.
    for (const AnsiString* number : {&entry.uri, &entry.uri2, &entry.uri3})
        if (!number->empty())
            index.emplace(*number, position);
}

bool Contacts::EntryList::Holds(size_t position, const AnsiString& number) const
{
    if (position >= items.size())
        return false;
    const Entry& entry = items[position];
    return entry.uri == number || entry.uri2 == number || entry.uri3 == number;
}

size_t Contacts::EntryList::FindNumber(const AnsiString& number) const
{
    if (number.empty())
        return npos;
    // Two passes at most: a hit that no longer holds the number means the
    // entry was edited in place since the index was built.
    for (int pass = 0; pass < 2; ++pass) {
        if (!indexed) {
            index.clear();
            index.reserve(items.size() * 2);
            indexedCount = 0;
            indexed = true;
        }
        // With three entries indexed and two appended since, only positions 3 and 4 are added.
        for (; indexedCount < items.size(); ++indexedCount)
            Index(indexedCount);
        const auto it = index.find(number);
        // A miss ends the search without a rebuild, so a number edited in through an old pointer
        // is found only after EntryEdited or another non-const use.
        if (it == index.end())
            return npos;
        if (Holds(it->second, number))
            return it->second;
        // The second pass starts from a fresh index, whose hits match the entries.
        indexed = false;
    }
    return npos;
}
