/*
 * Translates between the driver's text lines and the engine's queue objects. On the way in, Parse
 * splits a line, decodes each argument and stores it in the Command field that Command::FieldsOf
 * names at that position; Queue then hands the filled Command to the matching ControlQueue
 * operation. On the way out, Format walks Callback::FieldsOf, reads each field as text and encodes
 * it. The field lists thus fix the order of both directions, and the names in them must be known
 * to setField and fieldValue. Nothing is kept here between calls.
 */
#include "tests/support/EngineDriver.h"

#include "engine/queues/ControlQueue.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace EngineDriver {

namespace {

// Returns -1 for a character that is no hex digit. Both letter cases count, so %2d and %2D decode
// alike.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes the whole text as a decimal int or fails and leaves out untouched: "5x" stops at the x and
// is refused.
bool parseInt(const std::string& text, int& out)
{
    // strtol reads an empty text as 0 with nothing left over, which would pass the checks below.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise look like a new one.
    errno = 0;
    const long v = strtol(text.c_str(), &end, 10);
    // Where long is wider than int, 2147483648 converts without an error and only the range test
    // refuses it.
    if (errno || *end || v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool parseBool(const std::string& text, bool& out)
{
    if (text == "1" || text == "true") {
        out = true;
        return true;
    }
    if (text == "0" || text == "false") {
        out = false;
        return true;
    }
    return false;
}

// Splits at every single space, so "A  B" gives "A", "" and "B", and a doubled space counts as one
// more argument. The result has at least one part, even for an empty line, which lets Parse read
// parts[0].
std::vector<std::string> splitSpaces(const std::string& line)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t sp = line.find(' ', start);
        // At the last part sp is npos; the huge length that results is cut by substr to the rest
        // of the line.
        parts.push_back(line.substr(start, sp - start));
        if (sp == std::string::npos)
            break;
        start = sp + 1;
    }
    return parts;
}

// Stores one decoded argument into the field of that name.
bool setField(Command& c, const std::string& field, const std::string& value, std::string& reason)
{
    // Shared by the numeric fields: the field's name goes into the reason, so a failed line tells
    // which argument was wrong.
    auto number = [&](int& dst) {
        if (parseInt(value, dst))
            return true;
        reason = field + " is not a number";
        return false;
    };
    if (field == "target")
        c.target = value;
    else if (field == "extraHeaderLines")
        c.extraHeaderLines = value;
    else if (field == "accountId")
        return number(c.accountId);
    else if (field == "callId")
        return number(c.callId);
    else if (field == "sipCode")
        return number(c.sipCode);
    else if (field == "key") {
        // Counted after decoding, so "%41" is one character and "-", which decodes to an empty
        // text, is refused.
        if (value.size() != 1) {
            reason = "key is not one character";
            return false;
        }
        c.key = value[0];
    } else if (field == "state") {
        if (!parseBool(value, c.state)) {
            reason = "state is not 0 or 1";
            return false;
        }
    } else if (field == "audioMod")
        c.audioMod = value;
    else if (field == "audioDev")
        c.audioDev = value;
    else if (field == "pagingTxWaveFile")
        c.pagingTxWaveFile = value;
    else if (field == "pagingTxCodec")
        c.pagingTxCodec = value;
    else if (field == "pagingTxPtime")
        return number(c.pagingTxPtime);
    else if (field == "recChannels")
        return number(c.recChannels);
    else if (field == "recSide")
        return number(c.recSide);
    else if (field == "softvolValue")
        return number(c.softvolValue);
    else if (field == "requestUid")
        return number(c.requestUid);
    else if (field == "method")
        c.method = value;
    else if (field == "text")
        c.text = value;
    else {
        reason = "unknown field " + field;
        return false;
    }
    return true;
}

// Returns the raw text of a field; Format does the encoding. Flags and other integral values go
// through n and come out as decimal numbers.
std::string fieldValue(const Callback& cb, const std::string& f)
{
    auto n = [](long v) { return std::to_string(v); };
    if (f == "state")
        return n(cb.state);
    if (f == "caller")
        return cb.caller;
    if (f == "callerName")
        return cb.callerName;
    if (f == "scode")
        return n(cb.scode);
    if (f == "answerAfter")
        return n(cb.answerAfter);
    if (f == "alertInfo")
        return cb.alertInfo;
    if (f == "accessUrl")
        return cb.accessUrl;
    if (f == "accessUrlMode")
        return n(cb.accessUrlMode);
    if (f == "paiPeerUri")
        return cb.paiPeerUri;
    if (f == "paiPeerName")
        return cb.paiPeerName;
    if (f == "codecName")
        return cb.codecName;
    if (f == "dtmf")
        return cb.dtmf;
    if (f == "dtmfDown")
        return n(cb.dtmfDown);
    if (f == "accountId")
        return n(cb.accountId);
    if (f == "regState")
        return n(cb.regState);
    if (f == "regText")
        return cb.regText;
    if (f == "appState")
        return n(cb.appState);
    if (f == "contactId")
        return n(cb.contactId);
    if (f == "dlgInfoState")
        return n(cb.dlgInfoState);
    if (f == "dlgInfoDirection")
        return n(cb.dlgInfoDirection);
    if (f == "remoteIdentity")
        return cb.remoteIdentity;
    if (f == "remoteIdentityDisplay")
        return cb.remoteIdentityDisplay;
    if (f == "mwiNew")
        return n(cb.mwiNew);
    if (f == "mwiOld")
        return n(cb.mwiOld);
    if (f == "presenceState")
        return n(cb.presenceState);
    if (f == "presenceNote")
        return cb.presenceNote;
    if (f == "pagingTxActive")
        return n(cb.pagingTxActive);
    if (f == "initialRxInvite")
        return cb.initialRxInvite;
    if (f == "requestUid")
        return n(cb.requestUid);
    if (f == "requestError")
        return n(cb.requestError);
    if (f == "replyText")
        return cb.replyText;
    if (f == "reason")
        return cb.reason;
    if (f == "messageContentType")
        return cb.messageContentType;
    if (f == "messageBody")
        return cb.messageBody;
    if (f == "recorderId")
        return n(cb.recorderId);
    if (f == "recorderState")
        return n(cb.recorderState);
    // A name without a branch above shows up as "?" in the output line instead of stopping it.
    return "?";
}

} // namespace

std::string Encode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte from 0x80 up would be negative as a signed char, and c >>
    // 4 would then index before the start of hex.
    for (unsigned char c : text) {
        // Escaping space and "=" keeps the line splittable at spaces and at the first "=" of each
        // pair. A space, 0x20, becomes "%20", and a line break cannot end the line early.
        if (c <= ' ' || c > '~' || c == '%' || c == '=') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool DecodeArgument(const std::string& arg, std::string& out)
{
    out.clear();
    // Only a whole argument of "-" means empty; "-5" stays as it is, so negative numbers need no
    // escape.
    if (arg == "-")
        return true;
    for (size_t i = 0; i < arg.size(); i++) {
        if (arg[i] != '%') {
            out += arg[i];
            continue;
        }
        // Both digits must be present: "%4" fails here, while "%41" gives 4 << 4 | 1 = 65, the
        // letter A. On failure out holds what was decoded so far.
        if (i + 2 >= arg.size())
            return false;
        const int hi = hexValue(arg[i + 1]);
        const int lo = hexValue(arg[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi << 4 | lo);
        i += 2;
    }
    return true;
}

bool Parse(const std::string& line, Action& out, std::string& reason)
{
    // Starts from defaults so that a reused Action carries no fields over from an earlier line.
    // After a failure it may be partly filled and should not be used.
    out = Action();
    if (line.empty()) {
        reason = "empty line";
        return false;
    }
    const std::vector<std::string> parts = splitSpaces(line);
    const std::string& name = parts[0];
    const size_t argc = parts.size() - 1;

    if (name == "RESTART" || name == "QUIT") {
        if (argc) {
            reason = name + " takes no argument";
            return false;
        }
        out.kind = name == "RESTART" ? Action::RESTART : Action::QUIT;
        return true;
    }
    if (name == "WAIT") {
        // The count is tested first, so parts[1] is read only when it exists.
        if (argc != 1 || !parseInt(parts[1], out.waitMs) || out.waitMs < 0) {
            reason = "WAIT takes one number of milliseconds";
            return false;
        }
        out.kind = Action::WAIT;
        return true;
    }

    Command::type_e type;
    if (!Command::TypeFromName(name, type)) {
        reason = "unknown command " + name;
        return false;
    }
    const auto fields = Command::FieldsOf(type);
    // This check keeps parts[i + 1] in range in the loop below. An empty argument still needs its
    // "-" to be counted as intended.
    if (argc != fields.size()) {
        reason = name + " takes " + std::to_string(fields.size()) + " arguments";
        return false;
    }
    out.kind = Action::COMMAND;
    out.command.type = type;
    for (size_t i = 0; i < fields.size(); i++) {
        std::string value;
        if (!DecodeArgument(parts[i + 1], value)) {
            reason = std::string("bad escape in ") + fields[i];
            return false;
        }
        // setField has already written the reason when it fails.
        if (!setField(out.command, fields[i], value, reason))
            return false;
    }
    return true;
}

// Each case passes the fields in the order its operation takes them; fields the kind does not use
// are ignored. Nothing is returned, so a caller learns of the outcome only through later callbacks
// or the log.
void Queue(const Command& c)
{
    ControlQueue& q = *ControlQueue::Instance();
    switch (c.type) {
    case Command::CALL:
        q.Call(c.accountId, c.target, c.extraHeaderLines);
        break;
    case Command::ANSWER:
        q.Answer(c.callId, c.audioMod, c.audioDev);
        break;
    case Command::SEND_DIGIT:
        q.SendDigit(c.callId, c.key);
        break;
    case Command::TRANSFER:
        q.Transfer(c.callId, c.target);
        break;
    case Command::HOLD:
        q.Hold(c.callId, c.state);
        break;
    case Command::HANGUP:
        q.Hangup(c.callId, c.sipCode);
        break;
    case Command::SET_MSG_LOGGING:
        q.SetMsgLogging(c.state);
        break;
    case Command::SET_AUBUF_LOGGING:
        q.SetAubufLogging(c.state);
        break;
    case Command::REREGISTER:
        q.Reregister(c.accountId);
        break;
    case Command::UNREGISTER:
        q.Unregister(c.accountId);
        break;
    case Command::MUTE:
        q.Mute(c.callId, c.state);
        break;
    case Command::START_RING:
        q.StartRing(c.target);
        break;
    case Command::STOP_RING:
        q.StopRing();
        break;
    case Command::PLAY:
        q.PlayWave(c.target);
        break;
    case Command::RECORD:
        q.Record(c.target, c.recChannels, c.recSide);
        break;
    case Command::PAGING_TX:
        q.StartPagingTx(c.target, c.pagingTxWaveFile, c.pagingTxCodec, c.pagingTxPtime);
        break;
    case Command::SWITCH_AUDIO_SOURCE:
        q.SwitchAudioSource(c.callId, c.audioMod, c.audioDev);
        break;
    case Command::SWITCH_AUDIO_PLAYER:
        q.SwitchAudioPlayer(c.callId, c.audioMod, c.audioDev);
        break;
    case Command::SET_SOFTVOL_TX:
        q.SetSoftvolTx(c.softvolValue);
        break;
    case Command::SET_SOFTVOL_RX:
        q.SetSoftvolRx(c.softvolValue);
        break;
    case Command::SEND_CUSTOM_REQUEST:
        q.SendCustomRequest(c.requestUid, c.method, c.target, c.extraHeaderLines);
        break;
    case Command::SEND_MESSAGE:
        q.SendMessage(c.requestUid, c.accountId, c.target, c.text);
        break;
    case Command::RECORD_PAUSE:
        q.RecordPause();
        break;
    // A kind without a case is dropped silently, so a new command needs a case here besides its
    // field list.
    default:
        break;
    }
}

// Each field brings its own leading space, so the line has no trailing one.
// EngineHost::WaitForLine relies on this form: it adds one space at the end and then finds
// "field=value" as a whole word. An empty text is written as "field=" with nothing after it.
std::string Format(const Callback& cb)
{
    std::string line = Callback::TypeName(cb.type);
    for (const char* f : Callback::FieldsOf(cb.type)) {
        line += ' ';
        line += f;
        line += '=';
        line += Encode(fieldValue(cb, f));
    }
    return line;
}

} // namespace EngineDriver
