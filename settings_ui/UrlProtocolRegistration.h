#pragma once

#include "platform/UrlProtocol.h"

#include <string>

class QWidget;

// The Integration page's "Associate application with protocol" action: makes
// this program the user's handler of the typed URL scheme, at once and
// whatever later happens to the settings window.
namespace UrlProtocolRegistration {

enum class NameCheck
{
    Ok,
    Empty,   // nothing but spaces and control characters
    Invalid, // not a URI scheme, or the scheme of another kind of program
};

// The typed text without leading and trailing spaces and control
// characters becomes the protocol name (in name, as it stands).
NameCheck CheckName(const std::string& typed, std::string& name);

// Schemes that web, file, mail and script handlers own (case ignored): a
// softphone taking them over would break the desktop's links.
bool IsSchemeOfOtherPrograms(const std::string& scheme);

// The handler for a checked name: the running executable with "/<program
// name>=<URL>", and "/profiledir=<dir>" when the profile directory is not
// the executable's folder (canonical paths compared exactly).
UrlProtocol::Handler BuildHandler(const std::string& name);

// Checks the typed name, registers, and says how it went in an information
// box owned by `owner` and titled with its caption: "Protocol name can not
// be empty", "Invalid protocol name", "Registry updated" or "Failed to
// create registry entries" (the reason then goes to the log). True when
// registered.
bool Register(QWidget* owner, const std::string& typed);

} // namespace UrlProtocolRegistration
