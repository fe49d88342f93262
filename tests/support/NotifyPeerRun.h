#pragma once

#include <map>
#include <string>
#include <vector>

// What tests/engine/peers/notify_peer.pl reported: per case, the request it
// sent and the final reply it got (empty when none came).
struct NotifyPeerCase
{
    std::string sent;
    std::string reply;
    int code = 0;
    // "SIP/2.0 489 Bad Event"
    std::string statusLine() const { return reply.substr(0, reply.find("\r\n")); }
};

// Parses the peer's output; cases are numbered from 1.
std::map<int, NotifyPeerCase> ParseNotifyPeerOutput(const std::string& output);
