#include "contacts/History.h"

#include "config/JsonAdditions.h"
#include "config/JsonWriter.h"
#include "config/Log.h"
#include "config/WholeFile.h"
#include "contacts/JsonText.h"

#include <exception>
#include <json/value.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using Timestamp = History::Entry::Timestamp;

// The time stamp's members, in the record's order.
struct TimePart
{
    const char* key;
    int16_t Timestamp::*member;
};
constexpr TimePart kTimeParts[] = {
    {"year", &Timestamp::year}, {"month", &Timestamp::month}, {"day", &Timestamp::day},
    {"hour", &Timestamp::hour}, {"min", &Timestamp::min},     {"sec", &Timestamp::sec},
    {"msec", &Timestamp::msec},
};

// The text members and the fields they fill.
struct TextField
{
    const char* key;
    AnsiString History::Entry::*member;
};
constexpr TextField kTextFields[] = {
    {"uri", &History::Entry::uri},
    {"peerName", &History::Entry::peerName},
    {"paiUri", &History::Entry::paiUri},
    {"paiPeerName", &History::Entry::paiPeerName},
    {"codecName", &History::Entry::codecName},
};

// How many skipped calls are named in the log, one line each; a file with
// more gets one line with their number.
constexpr size_t kSkipsLogged = 10;

// A member that must hold members itself: null or missing count as empty.
void RequireObject(const Json::Value& value)
{
    if (!value.isNull() && !value.isObject())
        throw std::runtime_error("not an object");
}

// Runs the read of one member of a call, naming the member in what it
// throws: the log says which key made the call unreadable.
template <typename Read> void Member(const char* key, Read&& read)
{
    try {
        read();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(key) + ": " + e.what());
    }
}

// One call from its object; throws for a value of another type (the flag
// takes any value) and for a time-stamp part outside 16 bits (it would read
// back as another date).
History::Entry TakeEntry(const Json::Value& element)
{
    RequireObject(element);
    History::Entry entry;
    for (const TextField& field : kTextFields)
        Member(field.key, [&] { getAString(element, field.key, entry.*field.member); });
    getLenientBool(element, "incoming", entry.incoming);
    Member("time", [&] { getInt(element, "time", entry.time); });
    const Json::Value& stamp =
        element.isObject() ? element["timestamp"] : Json::Value::nullSingleton();
    Member("timestamp", [&] { RequireObject(stamp); });
    for (const TimePart& part : kTimeParts) {
        const std::string key = std::string("timestamp.") + part.key;
        Member(key.c_str(), [&] {
            int value = 0;
            getInt(stamp, part.key, value);
            if (value < std::numeric_limits<int16_t>::min() ||
                value > std::numeric_limits<int16_t>::max())
                throw std::out_of_range("out of range");
            entry.timestamp.*part.member = static_cast<int16_t>(value);
        });
    }
    return entry;
}

} // namespace

int History::Read(Lookup newLookup)
{
    lookup = std::move(newLookup);

    std::string text;
    const int readError = ReadWholeFile(fileName, text, kStoreFileMaxBytes);
    Json::Value root;
    bool parsed = false;
    if (readError == 0)
        parsed = ParseJsonText(text, root);
    if (!parsed) {
        file.NoteRead(fileName, readError, false);
        return 2;
    }

    // A document of another shape holds no calls to take: the list stays.
    const Json::Value& array =
        root.isObject() ? std::as_const(root)["CallHistory"] : Json::Value::nullSingleton();
    if (!root.isObject() || (!array.isNull() && !array.isArray())) {
        LOG("History file %s not read: %s\n", fileName.c_str(),
            root.isObject() ? "\"CallHistory\" is not an array" : "not a JSON object");
        file.NoteRead(fileName, readError, false);
        return 1;
    }

    // A call that does not read is skipped and the others are kept; the file
    // is then kept aside before it is next written over.
    std::deque<Entry> read;
    size_t skipped = 0;
    const Json::ArrayIndex count = array.isArray() ? array.size() : 0;
    for (Json::ArrayIndex i = 0; i < count && read.size() < kMaxEntries; ++i) {
        Entry entry;
        try {
            entry = TakeEntry(array[i]);
        } catch (const std::exception& e) {
            if (++skipped <= kSkipsLogged)
                LOG("History file %s: CallHistory[%u] skipped (%s)\n", fileName.c_str(), i,
                    e.what());
            continue;
        }
        if (lookup) {
            entry.contactName = lookup(entry.uri);
            entry.paiContactName = lookup(entry.paiUri);
        }
        read.push_back(std::move(entry));
    }
    if (skipped > kSkipsLogged)
        LOG("History file %s: %zu more calls skipped\n", fileName.c_str(), skipped - kSkipsLogged);
    file.NoteRead(fileName, readError, skipped == 0);
    entries.swap(read);
    emit notifier.changed();
    return skipped == 0 ? 0 : 1;
}

void History::AddEntry(Entry& entry)
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->uri == entry.uri && it->paiUri == entry.paiUri && it->incoming == entry.incoming &&
            it->timestamp == entry.timestamp) {
            entries.erase(it);
            break;
        }
    }
    entry.contactName = lookup ? lookup(entry.uri) : AnsiString();
    entry.paiContactName = lookup ? lookup(entry.paiUri) : AnsiString();
    entries.push_front(entry);
    while (entries.size() > kMaxEntries)
        entries.pop_back();
    emit notifier.changed();
}

void History::Clear()
{
    entries.clear();
    emit notifier.changed();
}

int History::Write()
{
    Json::Value root(Json::objectValue);
    Json::Value& array = root["CallHistory"];
    array = Json::Value(Json::arrayValue);
    for (const Entry& entry : entries) {
        Json::Value object(Json::objectValue);
        for (const TextField& field : kTextFields)
            object[field.key] = entry.*field.member;
        object["incoming"] = entry.incoming;
        object["time"] = entry.time;
        Json::Value& stamp = object["timestamp"];
        stamp = Json::Value(Json::objectValue);
        for (const TimePart& part : kTimeParts)
            stamp[part.key] = static_cast<int>(entry.timestamp.*part.member);
        array.append(std::move(object));
    }
    return file.Write(fileName, StyledJsonText(root, JsonLineEnd::CrLf)) == 0 ? 0 : 1;
}
