// The call history against a phone book of 10000 contacts:
//   Read of a file of 10000 calls, keeping the first 1000 and looking up both
//   contact names of each in the phone book as the main window does at every
//   start (aim: at most 100 ms), and the same read without look-ups (the
//   share of parsing the whole file); the phone book's number index is cold at
//   each read (it was just read or changed), so its building is included;
//   AddEntry of a call into a full history of 1000 (duplicate search, two
//   look-ups, the oldest dropped);
//   Write of the full history of 1000 (aim: at most 50 ms).

#include "bench/PhoneBookData.h"
#include "config/JsonWriter.h"
#include "contacts/Contacts.h"
#include "contacts/History.h"

#include <benchmark/benchmark.h>
#include <json/value.h>

namespace {

using namespace bench_data;

constexpr int kCalls = 10000;

// Call i: a known contact by its extension, by its SIP URI or by a
// number of another contact's, or an unknown number; every third with a PAI.
History::Entry Call(int i)
{
    History::Entry e;
    const Contacts::Entry c = Contact((i * 7919) % kContacts);
    switch (i % 4) {
    case 0:
        e.uri = c.uri;
        break;
    case 1:
        e.uri = c.uri2;
        break;
    case 2:
        e.uri = "sip:" + c.uri3 + "@gw.example.com";
        break;
    default:
        e.uri = "sip:" + std::to_string(500000 + i) + "@carrier.example.net";
        break;
    }
    if (i % 3 == 0)
        e.paiUri = "sip:" + c.uri + "@pbx.example.com";
    e.peerName = "Peer " + std::to_string(i);
    e.incoming = i % 2 == 0;
    e.time = i % 600;
    e.codecName = "PCMA";
    e.timestamp.year = 2024;
    e.timestamp.month = static_cast<int16_t>(1 + i % 12);
    e.timestamp.day = static_cast<int16_t>(1 + i % 28);
    e.timestamp.hour = static_cast<int16_t>(i % 24);
    e.timestamp.min = static_cast<int16_t>(i % 60);
    e.timestamp.sec = static_cast<int16_t>((i / 60) % 60);
    e.timestamp.msec = static_cast<int16_t>(i % 1000);
    return e;
}

// The history file of kCalls calls, in the history's own layout.
std::string HistoryFile(const BenchDir& dir)
{
    Json::Value root(Json::objectValue);
    Json::Value& array = root["CallHistory"];
    for (int i = 0; i < kCalls; ++i) {
        const History::Entry e = Call(i);
        Json::Value o(Json::objectValue);
        o["uri"] = e.uri;
        o["peerName"] = e.peerName;
        o["paiUri"] = e.paiUri;
        o["paiPeerName"] = e.paiPeerName;
        o["incoming"] = e.incoming;
        o["time"] = e.time;
        o["codecName"] = e.codecName;
        Json::Value& t = o["timestamp"];
        t["year"] = e.timestamp.year;
        t["month"] = e.timestamp.month;
        t["day"] = e.timestamp.day;
        t["hour"] = e.timestamp.hour;
        t["min"] = e.timestamp.min;
        t["sec"] = e.timestamp.sec;
        t["msec"] = e.timestamp.msec;
        array.append(o);
    }
    const std::string path = dir.file("vorn_history.json");
    if (WriteJsonFile(path, root, 0600) != 0)
        abort();
    return path;
}

History::Lookup NamesFrom(Contacts& contacts)
{
    return [&contacts](const AnsiString& uri) {
        const Contacts::Entry* e = contacts.GetEntry(uri);
        return e ? e->description : AnsiString();
    };
}

void BM_HistoryReadWithLookups(benchmark::State& state)
{
    BenchDir dir;
    Contacts contacts;
    FillPhoneBook(contacts);
    History history;
    history.SetFilename(HistoryFile(dir));
    for (auto _ : state) {
        state.PauseTiming();
        contacts.entries[0].note += "."; // the index is built anew in the read
        state.ResumeTiming();
        if (history.Read(NamesFrom(contacts)) != 0 ||
            history.entries.size() != History::kMaxEntries)
            state.SkipWithError("read failed");
    }
    size_t named = 0;
    for (const History::Entry& e : history.entries)
        named += !e.contactName.empty();
    state.counters["named"] = static_cast<double>(named);
}
BENCHMARK(BM_HistoryReadWithLookups)->Unit(benchmark::kMillisecond);

// The same read without look-ups: the share of parsing the whole file.
void BM_HistoryReadNoLookup(benchmark::State& state)
{
    BenchDir dir;
    History history;
    history.SetFilename(HistoryFile(dir));
    for (auto _ : state)
        if (history.Read(nullptr) != 0)
            state.SkipWithError("read failed");
}
BENCHMARK(BM_HistoryReadNoLookup)->Unit(benchmark::kMillisecond);

void BM_HistoryAddEntryAt1000(benchmark::State& state)
{
    Contacts contacts;
    FillPhoneBook(contacts);
    History history;
    history.Read(NamesFrom(contacts)); // no file: only the lookup is kept
    for (int i = 0; i < static_cast<int>(History::kMaxEntries); ++i) {
        History::Entry e = Call(i);
        history.AddEntry(e);
    }
    int next = static_cast<int>(History::kMaxEntries);
    for (auto _ : state) {
        History::Entry e = Call(next++);
        history.AddEntry(e);
    }
    if (history.entries.size() != History::kMaxEntries)
        state.SkipWithError("wrong size");
}
BENCHMARK(BM_HistoryAddEntryAt1000)->Unit(benchmark::kMicrosecond);

void BM_HistoryWrite(benchmark::State& state)
{
    BenchDir dir;
    History history;
    history.SetFilename(dir.file("vorn_history.json"));
    for (int i = 0; i < static_cast<int>(History::kMaxEntries); ++i) {
        History::Entry e = Call(i);
        history.AddEntry(e);
    }
    for (auto _ : state)
        if (history.Write() != 0)
            state.SkipWithError("write failed");
}
BENCHMARK(BM_HistoryWrite)->Unit(benchmark::kMillisecond);

} // namespace
