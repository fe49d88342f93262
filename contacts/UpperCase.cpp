#include "contacts/UpperCase.h"

#include <climits>
#include <clocale>
#include <cwchar>
#include <cwctype>
#include <locale.h>

namespace {

// The character tables come from the UTF-8 variant of the C locale, so the
// result does not depend on the user's locale; every glibc has it built in.
locale_t Utf8Locale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

// Only ASCII letters, for a system without the UTF-8 locale.
AnsiString UpperCaseAscii(const AnsiString& text)
{
    AnsiString out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

AnsiString UpperCaseUtf8(const AnsiString& text)
{
    const locale_t utf8 = Utf8Locale();
    if (utf8 == static_cast<locale_t>(0))
        return UpperCaseAscii(text);

    // mbrtowc and wcrtomb follow the thread's locale: switch this thread only.
    const locale_t previous = uselocale(utf8);
    AnsiString out;
    out.reserve(text.size());
    std::mbstate_t state{};
    char encoded[MB_LEN_MAX];
    size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            out += static_cast<char>(lead >= 'a' && lead <= 'z' ? lead - 'a' + 'A' : lead);
            ++pos;
            continue;
        }
        wchar_t wide = 0;
        const size_t used = std::mbrtowc(&wide, text.data() + pos, text.size() - pos, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
            // Not a whole UTF-8 sequence: the byte stays, decoding restarts after it.
            out += text[pos];
            state = std::mbstate_t{};
            ++pos;
            continue;
        }
        const wint_t upper = towupper_l(static_cast<wint_t>(wide), utf8);
        std::mbstate_t outState{};
        const size_t written = std::wcrtomb(encoded, static_cast<wchar_t>(upper), &outState);
        if (written == static_cast<size_t>(-1))
            out.append(text, pos, used);
        else
            out.append(encoded, written);
        pos += used;
    }
    uselocale(previous);
    return out;
}
