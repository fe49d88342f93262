/*
 * Turns the text a peer printed into records by case number. Lines of the form "CASE 3 SENT
 * <base64>" and "CASE 3 REPLY 200 <base64>" fill the same record, in either order; other lines are
 * skipped.
 */
#include "tests/support/NotifyPeerRun.h"

#include <sstream>

extern "C" {
#include <re.h>
}

namespace {

std::string base64Decode(const std::string& text)
{
    // Base64 never decodes to more bytes than it has characters, so this size suffices; len comes
    // back as the real length.
    std::string out(text.size(), '\0');
    size_t len = out.size();
    if (base64_decode(text.c_str(), text.size(), reinterpret_cast<uint8_t*>(out.data()), &len) != 0)
        return "";
    out.resize(len);
    return out;
}

} // namespace

std::map<int, NotifyPeerCase> ParseNotifyPeerOutput(const std::string& output)
{
    std::map<int, NotifyPeerCase> cases;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string tag, what;
        int n = 0;
        if (!(words >> tag >> n >> what) || tag != "CASE")
            continue;
        if (what == "SENT") {
            std::string b64;
            words >> b64;
            // The first line of a case creates its record; a repeated one overwrites the field.
            cases[n].sent = base64Decode(b64);
        } else if (what == "REPLY") {
            std::string b64;
            words >> cases[n].code >> b64;
            cases[n].reply = base64Decode(b64);
        }
    }
    return cases;
}
