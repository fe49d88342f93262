/*
 * Matches list texts against a typed filter: the caller upper-cases the filter once, and the
 * search folds each text byte as it compares.
 */
#include "contacts/ui/FilterText.h"

#include <algorithm>

namespace {

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

AnsiString UpperCaseAsciiLetters(const AnsiString& text)
{
    AnsiString out = text;
    std::transform(out.begin(), out.end(), out.begin(), UpperAscii);
    return out;
}

bool ContainsFilter(const AnsiString& text, const AnsiString& upperFilter)
{
    // Compares in place: the lists refilter on every keystroke.
    const auto hit = std::search(text.begin(), text.end(), upperFilter.begin(), upperFilter.end(),
                                 [](char a, char b) { return UpperAscii(a) == b; });
    // An empty filter matches even an empty text, where the search alone would report no hit.
    return hit != text.end() || upperFilter.empty();
}
