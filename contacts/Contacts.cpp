/*
 * Loads, saves, sorts and searches the phone book. One field table drives both reading and
 * writing, so a member listed there goes both ways under the same key. The list carries a number
 * index that non-const access drops, which is why code that only looks goes through std::as_const.
 * Reading notifies the watchers itself; after Sort or Write that is left to the caller.
 */
#include "contacts/Contacts.h"

#include "config/JsonAdditions.h"
#include "config/JsonWriter.h"
#include "config/Utils.h"
#include "config/WholeFile.h"
#include "contacts/JsonText.h"
#include "contacts/UpperCase.h"

#include <algorithm>
#include <exception>
#include <json/value.h>
#include <numeric>

namespace {

// The seven members of an entry object, in the record's order.
struct Field
{
    const char* key;
    AnsiString Contacts::Entry::*member;
};
constexpr Field kFields[] = {
    {"description", &Contacts::Entry::description},
    {"company", &Contacts::Entry::company},
    {"uri", &Contacts::Entry::uri},
    {"uri2", &Contacts::Entry::uri2},
    {"uri3", &Contacts::Entry::uri3},
    {"note", &Contacts::Entry::note},
    {"file", &Contacts::Entry::file},
};

// Appends the entries of the document to list; 0, or 1 at the first value
// that is not text or part of another shape (the entries before it stay).
int TakeEntries(const Json::Value& root, Contacts::EntryList& list)
{
    if (root.isNull())
        return 0;
    if (!root.isObject())
        return 1;
    // Looking up a missing key in a const value gives null, so a document without "Contacts"
    // counts as an empty list.
    const Json::Value& array = root["Contacts"];
    if (array.isNull())
        return 0;
    if (!array.isArray())
        return 1;
    list.reserve(array.size());
    try {
        for (const Json::Value& element : array) {
            // A null element has no members: an entry of empty texts.
            if (!element.isObject() && !element.isNull())
                return 1;
            Contacts::Entry entry;
            for (const Field& field : kFields)
                getAString(element, field.key, entry.*field.member);
            // Reached only when all seven fields were taken, so a failing entry is never added in
            // part.
            list.push_back(std::move(entry));
        }
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}

} // namespace

int Contacts::Read()
{
    entries.clear();
    // Taken before the contents: if the file is changed during the read, the stored time is the
    // older one and a later comparison can still show the difference.
    GetFileLastWriteTime(fileName, fileTime);

    std::string text;
    const int readError = ReadWholeFile(fileName, text, kStoreFileMaxBytes);
    // Stays 2 when either the read or the parse fails; TakeEntries replaces it otherwise.
    int result = 2;
    if (readError == 0) {
        Json::Value root;
        if (ParseJsonText(text, root))
            result = TakeEntries(root, entries);
    }
    file.NoteRead(fileName, readError, result == 0);
    emit notifier.changed();
    return result;
}

int Contacts::Write()
{
    Json::Value root(Json::objectValue);
    // Creates the member as null; the first append turns it into an array.
    Json::Value& array = root["Contacts"];
    for (const Entry& entry : std::as_const(entries)) {
        Json::Value object(Json::objectValue);
        for (const Field& field : kFields)
            object[field.key] = entry.*field.member;
        array.append(std::move(object));
    }
    if (file.Write(fileName, StyledJsonText(root, JsonLineEnd::CrLf)) != 0)
        return 1;
    // Read back after the write, so the program's own save does not look like a change from
    // outside.
    GetFileLastWriteTime(fileName, fileTime);
    return 0;
}

void Contacts::Sort()
{
    // Each description is upper-cased once, not at every comparison.
    const size_t count = entries.size();
    std::vector<AnsiString> keys;
    keys.reserve(count);
    for (const Entry& entry : std::as_const(entries))
        keys.push_back(UpperCaseUtf8(entry.description));
    // Positions are sorted instead of entries: "bob", "Al", "Bob" have the keys BOB, AL, BOB and
    // give the order 1, 0, 2, equal keys keeping their sequence.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });

    EntryList sorted;
    sorted.reserve(count);
    for (size_t i : order)
        sorted.push_back(std::move(entries[i]));
    // The new list has not been indexed yet, so the next look-up builds the index for the new
    // positions.
    entries = std::move(sorted);
}

Contacts::Entry* Contacts::GetEntry(const AnsiString& uri)
{
    size_t position = entries.FindNumber(uri);
    if (position == EntryList::npos && !uri.empty()) {
        const AnsiString number = ExtractNumberFromUri(uri);
        // A text without a user part gives an empty number here, which FindNumber answers with
        // npos.
        position = entries.FindNumber(number);
    }
    if (position == EntryList::npos)
        return nullptr;
    // The list's own storage: looking up changes nothing.
    return const_cast<Entry*>(&std::as_const(entries)[position]);
}
