/*
 * Builds SIP requests with bare line feeds, turns them into wire form on sending, and picks fields
 * out of received messages, which keep their CR LF. The usual path is Request, Send, then WaitFor,
 * whose result goes to the SipStatus, SipHeader and SipToTag readers. The tag found there goes
 * back into Request as toTag for later requests of the dialog.
 */
#include "tests/support/RawSipPeer.h"

#include "tests/support/ReLoop.h"

#include <cstdlib>

RawSipPeer::RawSipPeer(unsigned short enginePort) : enginePort_(enginePort) {}

std::string RawSipPeer::HostPort() const
{
    return "127.0.0.1:" + std::to_string(Port());
}

bool RawSipPeer::Send(const std::string& text)
{
    std::string head = text;
    std::string body;
    // Text without an empty line is all head and must not end in a line feed, or the header
    // section would close before Content-Length.
    const size_t sep = text.find("\n\n");
    if (sep != std::string::npos) {
        head = text.substr(0, sep);
        body = text.substr(sep + 2);
    }
    std::string out;
    for (char c : head) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    std::string crlfBody;
    for (char c : body) {
        if (c == '\n')
            crlfBody += "\r\n";
        else
            crlfBody += c;
    }
    // The length counts the body after conversion: "a\nb\n" is 4 characters here but 6 bytes on
    // the wire.
    out += "\r\nContent-Length: " + std::to_string(crlfBody.size()) + "\r\n\r\n" + crlfBody;
    return udp_.SendTo(enginePort_, std::vector<uint8_t>(out.begin(), out.end()));
}

std::optional<std::string> RawSipPeer::WaitFor(const std::string& start, unsigned ms)
{
    std::optional<std::string> found;
    ReLoopRunUntil(
        [&] {
            // Drains the socket even after a match. The first match is returned; a later message
            // of the same batch goes only into seen_, and another WaitFor will not find it.
            while (auto d = udp_.Receive()) {
                std::string msg(d->begin(), d->end());
                seen_ += msg + "\n----\n";
                if (!found && msg.compare(0, start.size(), start) == 0)
                    found = msg;
            }
            return found.has_value();
        },
        ms);
    return found;
}

std::string RawSipPeer::Request(const std::string& method, const std::string& user,
                                const std::string& callId, int cseq,
                                const std::string& extraHeaders, const std::string& body,
                                const std::string& toTag) const
{
    const std::string ruri = "sip:" + user + "@127.0.0.1:" + std::to_string(enginePort_);
    std::string text = method + " " + ruri + " SIP/2.0\n";
    // Call-ID, CSeq and method together make the branch, so "c1", 2 and BYE give z9hG4bKc12BYE.
    // Repeating all three looks like a retransmission.
    text += "Via: SIP/2.0/UDP " + HostPort() + ";branch=z9hG4bK" + callId + std::to_string(cseq) +
            method + "\n";
    // The tag depends on the Call-ID alone, so it stays the same through a dialog.
    text += "From: \"Peer\" <sip:peer@" + HostPort() + ">;tag=peer" + callId + "\n";
    text += "To: <" + ruri + ">" + (toTag.empty() ? "" : ";tag=" + toTag) + "\n";
    text += "Call-ID: " + callId + "\n";
    text += "CSeq: " + std::to_string(cseq) + " " + method + "\n";
    text += "Contact: <sip:peer@" + HostPort() + ">\n";
    text += "Max-Forwards: 70\n";
    // Each extra header must bring its own line feed.
    text += extraHeaders;
    if (!body.empty() && extraHeaders.find("Content-Type") == std::string::npos)
        text += "Content-Type: application/sdp\n";
    text += "\n" + body;
    // Send() splits at the first empty line: make sure there is one.
    if (body.empty())
        text += "";
    return text;
}

std::string SipHeader(const std::string& msg, const std::string& name)
{
    // The CR LF in front ties the match to the start of a line. Case must match, and short header
    // forms are not found.
    const std::string key = "\r\n" + name + ":";
    size_t p = msg.find(key);
    if (p == std::string::npos)
        return "";
    p += key.size();
    while (p < msg.size() && msg[p] == ' ')
        ++p;
    const size_t e = msg.find("\r\n", p);
    return msg.substr(p, e - p);
}

int SipStatus(const std::string& msg)
{
    if (msg.compare(0, 8, "SIP/2.0 ") != 0)
        return 0;
    // Parsing ends at the space after the code: "SIP/2.0 489 Bad Event" gives 489.
    return std::atoi(msg.c_str() + 8);
}

std::string SipToTag(const std::string& msg)
{
    const std::string to = SipHeader(msg, "To");
    const size_t p = to.find(";tag=");
    if (p == std::string::npos)
        return "";
    const size_t e = to.find(';', p + 5);
    return to.substr(p + 5, e == std::string::npos ? std::string::npos : e - p - 5);
}

std::string SdpOffer(unsigned short rtpPort)
{
    return "v=0\no=peer 1 1 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
           "m=audio " +
           std::to_string(rtpPort) +
           " RTP/AVP 0 101\na=rtpmap:0 PCMU/8000\na=rtpmap:101 telephone-event/8000\n"
           "a=sendrecv\n";
}
