#pragma once

// Sample data shared by the phone-book and call-history benchmarks.

#include "contacts/Contacts.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace bench_data {

constexpr int kContacts = 10000;

// Entry i: numbers "1<i>" (short extension), "sip:2<i>@pbx.example.com" and
// "+49301<i>", a name, a company and a short note, as a real book holds.
inline Contacts::Entry Contact(int i)
{
    char n[16];
    snprintf(n, sizeof(n), "%05d", i);
    Contacts::Entry e;
    e.description = std::string("Contact ") + n + " M\xC3\xBCller";
    e.company = "Company " + std::to_string(i % 97);
    e.uri = "1" + std::string(n);
    e.uri2 = "sip:2" + std::string(n) + "@pbx.example.com";
    e.uri3 = "+49301" + std::string(n);
    e.note = "Call in the morning.\nAsk for extension " + std::to_string(i % 50) + ".";
    e.file = i % 10 == 0 ? "/home/user/contacts/" + std::string(n) + ".txt" : "";
    return e;
}

inline void FillPhoneBook(Contacts& contacts)
{
    contacts.entries.clear();
    for (int i = 0; i < kContacts; ++i)
        contacts.entries.push_back(Contact(i));
}

// A directory under /tmp for the benchmark's files, removed at the end.
class BenchDir
{
  public:
    BenchDir()
    {
        char pattern[] = "/tmp/vorn-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            abort();
        path = pattern;
    }
    ~BenchDir()
    {
        const std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0) {
        }
    }
    std::string file(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

} // namespace bench_data
