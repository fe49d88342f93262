#pragma once

// Conversions between the settings window's controls and the settings'
// fields. Numbers typed into the window never raise a message: text that
// cannot be parsed falls back to a given value or keeps the stored one, and
// the result is then bounded silently. Every page converts through these, so
// "12abc", " 7 " and "-0" mean the same everywhere.

#include "config/Utils.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace FieldConvert {

// Blanks and control characters (every byte up to the space) at both ends
// removed; bytes of other characters stay as they are.
inline std::string TrimControls(const std::string& text)
{
    return Trim(text);
}

// A signed decimal 32-bit integer: optional blanks around it, an optional
// sign, then digits only. False for anything else (empty text, "12abc",
// hexadecimal, a value outside the int range); `value` is then untouched.
inline bool ParseInt(const QString& text, int& value)
{
    const std::string s = TrimControls(text.toStdString());
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+'))
            return false;
    }
    if (first == last)
        return false;
    int parsed = 0;
    const auto result = std::from_chars(first, last, parsed, 10);
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    value = parsed;
    return true;
}

// int: the parsed value, or `fallback` when the text is not a number.
inline int ToInt(const QString& text, int fallback)
{
    int value = fallback;
    ParseInt(text, value);
    return value;
}

// uint bit pattern: the text is parsed as a signed int (fallback as given)
// and its bit pattern stored, so "-1" becomes 4294967295. Checks on such
// fields must compare in a wider type: 4294967295 + 2 is no small number.
inline unsigned ToUintBits(const QString& text, int fallback)
{
    return static_cast<unsigned>(ToInt(text, fallback));
}

// keeps: text that is not a number leaves the stored value as it was.
inline void KeepInt(const QString& text, int& field)
{
    ParseInt(text, field);
}
inline void KeepUint(const QString& text, unsigned& field)
{
    int value = 0;
    if (ParseInt(text, value))
        field = static_cast<unsigned>(value);
}

// bounds: a value outside [low, high] is replaced.
inline int Bounded(int value, int low, int high, int replacement)
{
    return (value < low || value > high) ? replacement : value;
}

inline QString FromInt(int value)
{
    return QString::number(value);
}
inline QString FromUint(unsigned value)
{
    return QString::number(value);
}

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a
// UTF-8 character boundary: a character is never cut in two.
inline std::string CutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the lead byte of the
    // character that would be split, and cut before it.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Copies `text` into a fixed NUL-terminated field (mod[32], dev[128],
// wavefile[512]), cut to the field's size minus one (31, 127, 511 bytes)
// without splitting a UTF-8 character.
template <size_t N> void CopyToField(char (&field)[N], const std::string& text)
{
    const std::string cut = CutUtf8(text, N - 1);
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = '\0';
}

// Text for and from controls: settings hold UTF-8 bytes.
inline QString FromText(const std::string& text)
{
    return QString::fromStdString(text);
}
inline std::string ToText(const QString& text)
{
    return text.toStdString();
}

} // namespace FieldConvert

#include <QLocale>

namespace FieldConvert {

// Decimals in the user's number format (QLocale's default, so "0,25" where
// the comma is the decimal separator), shown with up to 15 significant
// digits and no thousands separator: 0.1 shows as "0.1".
inline QString FromDecimal(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}
// keeps: text that is not a decimal leaves the stored value as it was.
// QLocale also reads "nan" and "inf", which are no decimals: the engine
// would get them as latencies or gains and the settings file could not
// keep them.
inline void KeepDecimal(const QString& text, double& field)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(value))
        field = value;
}

// A drop-down list's index for an index setting. With no entry selected
// (a stored value that has no entry) the setting keeps its value instead of
// taking -1, which no reader of the file would take back.
template <typename T> void KeepIndex(int index, T& field)
{
    if (index >= 0)
        field = static_cast<T>(index);
}

} // namespace FieldConvert
