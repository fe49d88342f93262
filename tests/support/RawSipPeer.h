#pragma once

#include "tests/support/UdpPeer.h"

#include <optional>
#include <string>

// A SIP peer scripted by the test itself over UDP on 127.0.0.1: it sends
// request texts to the engine and waits for what comes back while libre's
// loop runs on the test's thread. For exchanges where the exact request
// matters (admission answers, INFO bodies, REFER senders, challenges).
class RawSipPeer
{
  public:
    explicit RawSipPeer(unsigned short enginePort);

    bool Ok() const { return udp_.Ok(); }
    unsigned short Port() const { return udp_.Port(); }
    // "127.0.0.1:<port>"
    std::string HostPort() const;

    // Sends text with every "\n" turned into CR LF and Content-Length
    // filled in for the body after the empty line.
    bool Send(const std::string& text);
    // Runs the loop until a message arrives that starts with start ("SIP/2.0
    // 200", "BYE ", ...), at most ms; messages before it are kept in Seen().
    std::optional<std::string> WaitFor(const std::string& start, unsigned ms);
    // Everything received so far.
    const std::string& Seen() const { return seen_; }

    // A new INVITE (or other request) to user at the engine.
    std::string Request(const std::string& method, const std::string& user,
                        const std::string& callId, int cseq, const std::string& extraHeaders = "",
                        const std::string& body = "", const std::string& toTag = "") const;

  private:
    UdpPeer udp_;
    unsigned short enginePort_;
    std::string seen_;
};

// The value of the first header of that name ("" when none).
std::string SipHeader(const std::string& msg, const std::string& name);
// The status code of a response (0 for a request).
int SipStatus(const std::string& msg);
// The tag parameter of the To header.
std::string SipToTag(const std::string& msg);
// A small PCMU offer for a peer on 127.0.0.1 with the given RTP port.
std::string SdpOffer(unsigned short rtpPort);
