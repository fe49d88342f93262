/*
 * Turns program arguments into an action and a call target, or passes them to an instance that is
 * already running. Process tries the hand-over first and parses locally only when that did not
 * happen. Both ways use one payload format: a fixed-size slot per argument, with slot 0 for the
 * program name, so arguments are cut to the same length wherever they are read.
 */
#include "handover/CommandLine.h"

#include "config/Branding.h"
#include "config/Log.h"
#include "config/Settings.h"
#include "config/Utils.h"
#include "handover/InstanceSocket.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

CommandLine commandLine;

namespace {

std::string lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

bool hasControlCharacter(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < ' ' || c == 0x7f)
            return true;
    }
    return false;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A decimal int, or false for anything else (also a value beyond an int).
bool parseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    const long long v = strtoll(text.c_str(), &end, 10);
    // Rejects text without digits, leftovers as in "12a", and numbers that fit a long long but not
    // an int. The caller's value is then left unchanged.
    if (errno != 0 || *end != '\0' || end == text.c_str() || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The new slot is zero-filled and at most kSlotSize - 1 characters are copied, so it always ends
// in a NUL and longer text is cut.
void appendSlot(std::vector<char>& payload, const char* text)
{
    const size_t at = payload.size();
    payload.resize(at + CommandLine::kSlotSize, '\0');
    strncpy(payload.data() + at, text, CommandLine::kSlotSize - 1);
}

} // namespace

AnsiString CommandLine::MainWindowCaption()
{
    return MainWindowCaption(appSettings);
}

// HandOver looks for the running instance by this caption, so both starts must arrive at the same
// text to find each other.
AnsiString CommandLine::MainWindowCaption(const Settings& settings)
{
    const Settings::_frmMain& s = settings.frmMain;
    return s.UseCustomCaption ? s.CustomCaption : Branding::appName;
}

// Compares without regard to case and takes the first match; sizeof counts the closing NUL, hence
// the - 1. Without a match the result is empty.
AnsiString CommandLine::GetProfileDir(int argc, char** argv)
{
    static const char prefix[] = "/profiledir=";
    for (int i = 1; i < argc; i++) {
        if (strncasecmp(argv[i], prefix, sizeof(prefix) - 1) == 0)
            return argv[i] + sizeof(prefix) - 1;
    }
    return AnsiString();
}

std::string CommandLine::Decode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // At a final "%" the start equals the text length, which substr allows: it gives an empty
        // string and the "%" is kept. For "%41" the digits make 4 * 16 + 1 = 65, the letter A.
        const std::string digits = text.substr(i + 1, 2);
        int value = 0;
        size_t used = 0;
        while (used < digits.size() && hexValue(digits[used]) >= 0)
            value = value * 16 + hexValue(digits[used++]);
        if (used == 0) {
            // Not an escape: keep the "%" and let what follows be copied.
            out += '%';
            continue;
        }
        out += static_cast<char>(value);
        i += digits.size();
    }
    return out;
}

// Reads slots from 1 on and skips arguments without the program's own prefix. The prefix matches
// in any case, the keywords only in capitals. With several matching arguments, a later action
// replaces an earlier one.
void CommandLine::Parse(const char* payload, int count)
{
    const std::string prefix = "/" + lower(Branding::fileName) + "=";
    for (int i = 1; i < count; i++) {
        const char* slot = payload + static_cast<size_t>(i) * kSlotSize;
        // The bounded length keeps a slot without a closing NUL from running into the next.
        const std::string arg(slot, strnlen(slot, kSlotSize - 1));
        if (lower(arg).compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = Trim(arg.substr(prefix.size()), TrimSet::BlanksControlsAndDelete);
        const size_t colon = value.find(':');
        // A keyword may follow a scheme: "ANSWER" and "sip:ANSWER" both give ANSWER. It is taken
        // before decoding, so a percent-encoded keyword is treated as a call target.
        const std::string keyword = colon == std::string::npos ? value : value.substr(colon + 1);
        value = Decode(value);

        static const char buttonPrefix[] = "PROGRAMMABLE_BTN_";
        if (keyword == "HANGUP") {
            action = Action::HANGUP;
        } else if (keyword == "ANSWER") {
            action = Action::ANSWER;
        } else if (keyword == "SHOWWINDOW") {
            action = Action::SHOWWINDOW;
        } else if (keyword == "APP_QUIT") {
            action = Action::APP_QUIT;
        } else if (keyword.compare(0, sizeof(buttonPrefix) - 1, buttonPrefix) == 0) {
            // "PROGRAMMABLE_BTN_3" leaves "3" after the prefix and selects button 3.
            parseInt(keyword.substr(sizeof(buttonPrefix) - 1), buttonId);
            if (buttonId >= 0)
                action = Action::PROGRAMMABLE_BTN;
        } else {
            // A full SIP URI is kept as written unless the setting forbids it; everything else is
            // reduced by CleanNumber.
            const bool keepUri = value.compare(0, 4, "sip:") == 0 &&
                                 !appSettings.Integration.DoNotUseSipPrefixForDirectIpCalls;
            const std::string candidate = keepUri ? value : CleanNumber(value);
            if (hasControlCharacter(candidate)) {
                // A decoded CR, LF or NUL would end up inside a SIP request.
                LOG("Call target from the command line holds a control character, dropped\n");
                continue;
            }
            target = candidate;
            // A target that cleaning left empty starts no call.
            if (!target.empty())
                action = Action::CALL;
        }
    }
}

std::vector<char> CommandLine::BuildSlots(int argc, char** argv)
{
    std::vector<char> payload;
    // A null argument still takes a slot, so the positions stay in step with argv.
    for (int i = 0; i < argc; i++)
        appendSlot(payload, argv[i] ? argv[i] : "");
    return payload;
}

std::vector<char> CommandLine::BuildShowRequest()
{
    std::vector<char> payload;
    // Parse starts at slot 1, so an empty slot has to stand in for the program name.
    appendSlot(payload, "");
    appendSlot(payload, ("/" + lower(Branding::fileName) + "=SHOWWINDOW").c_str());
    return payload;
}

namespace {

// Nothing to hand over and no window to show, or arguments this start
// keeps whatever runs already: no need to look for a running instance.
bool looksForRunning(const Settings& settings, int argc)
{
    if (argc <= 1)
        return settings.frmMain.SingleInstance;
    return !settings.Integration.DoNotPassParametersToPreviousInstance;
}

} // namespace

// True means that a running instance was found and this process should end, even if that instance
// hangs. Without arguments, the request sent only asks it to show its window.
bool CommandLine::HandOver(const Settings& settings, int argc, char** argv)
{
    if (!looksForRunning(settings, argc))
        return false;
    InstanceChannel::Connection running(MainWindowCaption(settings),
                                        InstanceChannel::kSendTimeoutMs);
    if (!running.Connected() && !running.Hung())
        return false;
    // Whatever the running instance does with it (a hung one takes nothing
    // in), this process ends.
    running.Send(argc > 1 ? BuildSlots(argc, argv) : BuildShowRequest());
    return true;
}

bool CommandLine::Process(CommandLine& commandLine, int argc, char** argv)
{
    // Finding the running instance, handing over and its answer share the
    // one time limit.
    if (HandOver(appSettings, argc, argv))
        return true;
    // Parses the slots rather than argv, so a local start goes through the same format as a
    // hand-over. The count passed on, size divided by slot size, equals argc.
    if (argc > 1) {
        const std::vector<char> payload = BuildSlots(argc, argv);
        commandLine.Parse(payload.data(), static_cast<int>(payload.size() / kSlotSize));
    }
    return false;
}
