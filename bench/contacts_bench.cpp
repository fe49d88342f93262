// The phone book at its expected size (10000 contacts):
//   Read and Write of its file (aim: at most 200 ms each);
//   GetEntry of the last entry's third number and of a SIP URI that matches
//   nothing (both passes: exact, then the user part), with the number index
//   built (aim: at most 0.5 ms), the first look-up after a change (which
//   rebuilds the index), and for comparison the plain scan of the list in
//   order that the index replaces.

#include "bench/PhoneBookData.h"
#include "config/Utils.h"
#include "contacts/Contacts.h"

#include <benchmark/benchmark.h>

namespace {

using namespace bench_data;

const std::string kNoMatch = "sip:999999@nowhere.example.com";

void BM_ContactsWrite(benchmark::State& state)
{
    BenchDir dir;
    Contacts contacts;
    contacts.SetFilename(dir.file("vorn_contacts.json"));
    FillPhoneBook(contacts);
    for (auto _ : state)
        if (contacts.Write() != 0)
            state.SkipWithError("write failed");
}
BENCHMARK(BM_ContactsWrite)->Unit(benchmark::kMillisecond);

void BM_ContactsRead(benchmark::State& state)
{
    BenchDir dir;
    Contacts contacts;
    contacts.SetFilename(dir.file("vorn_contacts.json"));
    FillPhoneBook(contacts);
    if (contacts.Write() != 0)
        state.SkipWithError("write failed");
    for (auto _ : state)
        if (contacts.Read() != 0 || contacts.entries.size() != kContacts)
            state.SkipWithError("read failed");
}
BENCHMARK(BM_ContactsRead)->Unit(benchmark::kMillisecond);

void GetEntry(benchmark::State& state, const std::string& text, bool found, bool afterChange)
{
    Contacts contacts;
    FillPhoneBook(contacts);
    contacts.GetEntry(text);
    for (auto _ : state) {
        if (afterChange) {
            state.PauseTiming();
            contacts.entries[0].note += "."; // any change of the list
            state.ResumeTiming();
        }
        Contacts::Entry* e = contacts.GetEntry(text);
        benchmark::DoNotOptimize(e);
        if ((e != nullptr) != found)
            state.SkipWithError("wrong result");
    }
}

void BM_GetEntryLastUri3(benchmark::State& state)
{
    GetEntry(state, Contact(kContacts - 1).uri3, true, false);
}
BENCHMARK(BM_GetEntryLastUri3)->Unit(benchmark::kMicrosecond);

void BM_GetEntryNoMatch(benchmark::State& state)
{
    GetEntry(state, kNoMatch, false, false);
}
BENCHMARK(BM_GetEntryNoMatch)->Unit(benchmark::kMicrosecond);

void BM_GetEntryNoMatchAfterChange(benchmark::State& state)
{
    GetEntry(state, kNoMatch, false, true);
}
BENCHMARK(BM_GetEntryNoMatchAfterChange)->Unit(benchmark::kMicrosecond);

// What the look-up costs without an index: the list in order, twice.
const Contacts::Entry* Scan(const Contacts& contacts, const std::string& text)
{
    for (const std::string& t : {text, ExtractNumberFromUri(text)}) {
        if (t.empty())
            continue;
        for (const Contacts::Entry& e : contacts.entries)
            if (e.uri == t || e.uri2 == t || e.uri3 == t)
                return &e;
    }
    return nullptr;
}

void BM_ScanNoMatch(benchmark::State& state)
{
    Contacts contacts;
    FillPhoneBook(contacts);
    const Contacts& book = contacts;
    for (auto _ : state)
        benchmark::DoNotOptimize(Scan(book, kNoMatch));
}
BENCHMARK(BM_ScanNoMatch)->Unit(benchmark::kMicrosecond);

} // namespace
