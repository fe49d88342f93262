/*
 * Decides which link texts and contact files may be opened. Both checks only answer yes or no and
 * start nothing themselves; a refused link leaves url untouched.
 */
#include "platform/UrlOpener.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sys/stat.h>

namespace {

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool OpenableLink(const std::string& link, std::string& url)
{
    static const std::array<const char*, 6> kSchemes = {"http", "https", "mailto",
                                                        "sip",  "sips",  "tel"};
    const std::string lower = LowerAscii(link);
    if (lower.starts_with("www.") && link.size() > 4) {
        url = "http://" + link;
        return true;
    }
    const size_t colon = lower.find(':');
    // Something must follow the colon: "tel:" has it at 3, and 3 + 1 reaches the length 4.
    if (colon == std::string::npos || colon + 1 >= lower.size())
        return false;
    const std::string scheme = lower.substr(0, colon);
    for (const char* allowed : kSchemes) {
        if (scheme == allowed) {
            url = link;
            return true;
        }
    }
    return false;
}

bool IsOpenableContactFile(const std::string& path)
{
    struct stat st
    {
    };
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return false;
    // One execute bit, whether owner's, group's or others', is enough to refuse.
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}
