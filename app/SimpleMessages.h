#pragma once

#include "platform/AnsiString.h"

class TfrmMessage;

// The open chat windows: routes received messages and send results to
// them, opens them on request, closes them all at the end. GUI thread only.
namespace SimpleMessages {

// Windows opened for received messages beyond which a new sender is ignored.
constexpr unsigned kMaxIncomingWindows = 26;

// Opens (or finds) the window of target with the target locked, puts text
// into its input when not empty, shows it, and sends when send is set.
void Send(const AnsiString& target, const AnsiString& text, bool send);
void OnIncomingMessage(const AnsiString& sender, const AnsiString& contentType,
                       const AnsiString& body);
void OnMessageStatus(int requestUid, int requestError, int sipCode, const AnsiString& reason);
void CloseAll();
TfrmMessage* FindByTarget(const AnsiString& target);
// Equal, or equal once a bare number is expanded to a URI on the
// first account's registrar.
bool TargetsMatch(const AnsiString& wanted, const AnsiString& windowTarget);
unsigned CountIncomingWindows();
unsigned CountWindows();
void Register(TfrmMessage* window);
void Unregister(TfrmMessage* window);

// Peer text made safe for one log line: CR, LF and other control bytes
// become \r, \n and \xNN.
AnsiString EscapeForLog(const AnsiString& text);

} // namespace SimpleMessages
