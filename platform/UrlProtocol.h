#pragma once

#include <string>
#include <vector>

// Makes this program the current user's handler of one URL scheme, so that
// browsers and mail programs hand it links such as "tel:5551234". It is the
// user's own setting: no administrator rights are needed.
namespace UrlProtocol {

struct Handler
{
    // A URI scheme in lower case ("tel"): see IsSchemeSyntax.
    std::string scheme;
    // The handler's display name ("URL:tel Protocol").
    std::string displayName;
    // Name of the handler's entry, without extension ("vorn-tel"): letters,
    // digits, '-', '_', '.' and '+', not starting with '.'.
    std::string entryName;
    // Absolute path of the program to start.
    std::string program;
    // The URL is handed in one argument: this text, then the URL
    // ("/vorn="). Letters, digits and "/=-_.+" only.
    std::string urlArgumentPrefix;
    // Arguments after the URL's, as they stand.
    std::vector<std::string> extraArguments;
};

// A letter, then letters, digits, '+', '-' and '.' (at most 64 in all).
bool IsSchemeSyntax(const std::string& scheme);

// Registers the handler. True on success; false with the reason in error
// when anything failed, the registration then being incomplete or absent.
bool Register(const Handler& handler, std::string& error);

} // namespace UrlProtocol
