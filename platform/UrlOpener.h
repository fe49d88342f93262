#pragma once

#include <string>

// Opens addresses and files with the desktop's own programs (never through a
// shell). Windows reach it only through UrlOpener::Get(), so tests install a
// recorder and nothing is started for real.
class UrlOpener
{
  public:
    virtual ~UrlOpener() = default;

    // An address such as "https://example.org" or "sip:100@host"; true when
    // the desktop took it.
    virtual bool OpenUrl(const std::string& url) = 0;
    // A local file, with the program the desktop associates with it.
    virtual bool OpenFile(const std::string& path) = 0;

    // The service in use: the desktop's unless another one is installed.
    static UrlOpener& Get();
    // Installs `opener` (not owned; nullptr: back to the desktop's) and
    // returns the one it replaces (nullptr when that was the desktop's).
    static UrlOpener* Install(UrlOpener* opener);
};

// Text in notes and messages may name any address; only these are opened:
// http, https, mailto, sip, sips and tel (scheme in any case), and an address
// starting with "www." taken as http. True with the address to open in url.
bool OpenableLink(const std::string& link, std::string& url);

// A contact's file is opened only when it is an existing regular file with
// no execute permission: opening a program would run it.
bool IsOpenableContactFile(const std::string& path);

// OpenableLink, then UrlOpener::Get().OpenUrl; false for a refused link.
bool OpenLink(const std::string& link);
// IsOpenableContactFile, then UrlOpener::Get().OpenFile; false when refused.
bool OpenContactFile(const std::string& path);
