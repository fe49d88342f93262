#include "app/SimpleMessages.h"

#include <cstdio>

#include "config/Log.h"

namespace SimpleMessages {

AnsiString EscapeForLog(const AnsiString& text)
{
    AnsiString out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void OnIncomingMessage(const AnsiString& sender, const AnsiString& contentType, const AnsiString& body)
{
    LOG("Received message from %s: ContentType %s, body [%s]\n", EscapeForLog(sender).c_str(),
        EscapeForLog(contentType).c_str(), EscapeForLog(body).c_str());
}

void OnMessageStatus(int requestUid, int requestError, int sipCode, const AnsiString& reason)
{
    LOG("MessageStatus: requestUid = %d, requestError = %d, sipCode = %d, reason = %s\n", requestUid,
        requestError, sipCode, EscapeForLog(reason).c_str());
}

void CloseAll() {}

void Send(const AnsiString& /*target*/, const AnsiString& /*text*/, bool /*send*/) {}

} // namespace SimpleMessages
