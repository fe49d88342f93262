/*
 * Keeps the set of open chat windows and finds the right one for each message. Windows enter and
 * leave the set through Register and Unregister; the lookups, counts, status reports and CloseAll
 * all walk that same set. Send and OnIncomingMessage both look for a window by target first and
 * create one only when none matches.
 */
#include "app/SimpleMessages.h"

#include "app/FormMessage.h"
#include "config/Log.h"
#include "config/Settings.h"

#include <cstdio>
#include <set>

namespace SimpleMessages {

AnsiString EscapeForLog(const AnsiString& text)
{
    AnsiString out;
    out.reserve(text.size());
    // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as negative and get escaped; byte
    // 0x1B becomes \x1B.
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

namespace {

// Holds plain pointers and owns no window, so each must be unregistered before it is destroyed.
std::set<TfrmMessage*>& windows()
{
    static std::set<TfrmMessage*> open;
    return open;
}

AnsiString expand(const AnsiString& target)
{
    if (target.rfind("sip:", 0) == 0)
        return target;
    return "sip:" + target + "@" + appSettings.uaConf.accounts[0].reg_server;
}

} // namespace

void Register(TfrmMessage* window)
{
    windows().insert(window);
}

void Unregister(TfrmMessage* window)
{
    windows().erase(window);
}

bool TargetsMatch(const AnsiString& wanted, const AnsiString& windowTarget)
{
    if (wanted == windowTarget)
        return true;
    if (appSettings.uaConf.accounts.empty())
        return false;
    return expand(wanted) == expand(windowTarget);
}

TfrmMessage* FindByTarget(const AnsiString& target)
{
    for (TfrmMessage* w : windows())
        if (TargetsMatch(target, w->target))
            return w;
    return nullptr;
}

unsigned CountIncomingWindows()
{
    unsigned n = 0;
    for (TfrmMessage* w : windows())
        if (w->incoming)
            n++;
    return n;
}

unsigned CountWindows()
{
    return static_cast<unsigned>(windows().size());
}

void Send(const AnsiString& target, const AnsiString& text, bool send)
{
    TfrmMessage* w = FindByTarget(target);
    if (!w) {
        w = new TfrmMessage();
        w->SetTarget(target);
    }
    if (!text.empty())
        w->SetText(text);
    w->show();
    if (send)
        w->SendText();
}

void OnIncomingMessage(const AnsiString& sender, const AnsiString& contentType,
                       const AnsiString& body)
{
    LOG("Received message from %s: ContentType %s, body [%s]\n", EscapeForLog(sender).c_str(),
        EscapeForLog(contentType).c_str(), EscapeForLog(body).c_str());
    TfrmMessage* w = FindByTarget(sender);
    // The limit applies only to new windows: a sender who already has one still gets through. With
    // 25 incoming windows one more opens, with 26 the message is only logged.
    if (!w && CountIncomingWindows() >= kMaxIncomingWindows) {
        LOG("Limit for MESSAGE windows for incoming transactions exceeded, ignoring incoming "
            "message\n");
        return;
    }
    if (!w) {
        w = new TfrmMessage();
        // Marks the window for CountIncomingWindows, and so for the limit above.
        w->incoming = true;
        w->SetTarget(sender);
    }
    w->AddIncomingMessage(contentType, body);
    w->show();
}

void OnMessageStatus(int requestUid, int requestError, int sipCode, const AnsiString& reason)
{
    LOG("MessageStatus: requestUid = %d, requestError = %d, sipCode = %d, reason = %s\n",
        requestUid, requestError, sipCode, EscapeForLog(reason).c_str());
    // Each window is offered the result until one returns 0, which ends the search.
    for (TfrmMessage* w : windows())
        if (w->OnMessageStatus(requestUid, requestError, sipCode, reason) == 0)
            return;
}

void CloseAll()
{
    // Closing takes a window out of the set: step on first.
    for (auto it = windows().begin(); it != windows().end();) {
        TfrmMessage* w = *it++;
        w->close();
    }
}

} // namespace SimpleMessages
