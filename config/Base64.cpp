/*
 * Turns bytes into base64 text in one pass: full groups of three bytes become four characters
 * each, then a shorter tail is padded.
 */
#include "config/Base64.h"

namespace {
const char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kFileNameSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-,";
} // namespace

std::string base64_encode(const unsigned char* bytes, unsigned int length, bool fileNameSafe)
{
    const char* alphabet = fileNameSafe ? kFileNameSafe : kStandard;
    std::string out;
    if (bytes == nullptr)
        return out;
    // Rounds up to whole groups, so 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    unsigned int i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned int group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        out += alphabet[group >> 18 & 0x3F];
        out += alphabet[group >> 12 & 0x3F];
        out += alphabet[group >> 6 & 0x3F];
        out += alphabet[group & 0x3F];
    }
    const unsigned int rest = length - i;
    if (rest > 0) {
        // Missing low bytes count as zero bits: the single byte 0x4D splits into 19 and 16, giving
        // "TQ==".
        unsigned int group = bytes[i] << 16;
        if (rest == 2)
            group |= bytes[i + 1] << 8;
        out += alphabet[group >> 18 & 0x3F];
        out += alphabet[group >> 12 & 0x3F];
        out += rest == 2 ? alphabet[group >> 6 & 0x3F] : '=';
        out += '=';
    }
    return out;
}
