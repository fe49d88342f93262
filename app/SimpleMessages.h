#pragma once

#include "platform/AnsiString.h"

// The text-message side of the main window. The chat windows themselves
// are not built yet: received messages and send results are logged only.
namespace SimpleMessages {

void OnIncomingMessage(const AnsiString& sender, const AnsiString& contentType, const AnsiString& body);
void OnMessageStatus(int requestUid, int requestError, int sipCode, const AnsiString& reason);
void CloseAll();
// Opens the message window of target, the text put into its field when
// not empty, sent at once with send.
void Send(const AnsiString& target, const AnsiString& text, bool send);

// Peer text made safe for one log line: CR, LF and other control bytes
// become \r, \n and \xNN.
AnsiString EscapeForLog(const AnsiString& text);

} // namespace SimpleMessages
