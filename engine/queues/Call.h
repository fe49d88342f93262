#pragma once

#include "engine/queues/DateTime.h"
#include "platform/AnsiString.h"

#include <deque>

// The GUI side's picture of the one current call, filled from callbacks and
// from the user's own actions. It owns all its members and never points into
// engine objects; only the GUI thread touches it.
class Call
{
  public:
    bool incoming = false;
    bool progress = false; // an outgoing call got trying, ringing or progress
    bool connected = false;
    bool disconnecting = false; // the local user asked to hang up
    AnsiString uri;             // caller of an incoming call, dialled target of an outgoing one
    AnsiString initialTarget;   // what the CALL command dials
    AnsiString peerName;
    AnsiString accessUrl;
    int accessUrlMode = 0;
    AnsiString initialRxInvite;
    DateTime timestamp = 0;     // local time the call started
    DateTime timeConnected = 0; // local time the call was established
    int state = 0;              // last Callback::ua_state_e received; 0 is closed
    AnsiString recordFile;
    int recording = 0;       // nonzero once recording was started for this call
    std::deque<char> dtmfRx; // received keys, oldest first
    int ringStarted = 0;
    AnsiString paiPeerUri;
    AnsiString paiPeerName;
    AnsiString codecName;

    // Back to a default-constructed record, the key queue emptied.
    void Reset();

    bool operator==(const Call&) const = default;
};
