#pragma once

#include "platform/AnsiString.h"

#include <vector>

// One network interface the SIP engine may bind to.
struct NetInterface
{
    AnsiString name;    // as the system names it (eth0)
    AnsiString address; // its first IPv4 address, dotted; empty when it has none
};

// Empties `list`, then lists the machine's interfaces through the SIP
// stack's interface walker: one entry per interface, in the walker's order,
// with the first IPv4 address it reports for it. The walker reports every
// address of every interface that is up, so an interface with two IPv4
// addresses and an IPv6 one still gives one entry. Result: the walker's, 0
// on success; on another result the caller ignores the list. Plain system
// queries, no engine object: any thread may call it.
int GetNetInterfaces(std::vector<NetInterface>& list);
