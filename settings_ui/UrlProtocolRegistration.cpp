/*
 * Turns a typed protocol name into a handler description and passes it to the platform layer for
 * registration. Register drives the path: CheckName trims and validates the text, BuildHandler
 * combines the name with the program's name and paths, and the outcome ends in a message box.
 * BuildHandler checks nothing itself, so a name must have passed CheckName first.
 */
#include "settings_ui/UrlProtocolRegistration.h"

#include "config/Branding.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "platform/Dialogs.h"

#include <QWidget>
#include <climits>
#include <cstdlib>

namespace UrlProtocolRegistration {

namespace {

std::string lower(std::string text)
{
    // Folds only A to Z, so the result does not depend on the locale.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool isSpaceOrControl(char c)
{
    // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as control
    // characters.
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
}

// The path with links and dots resolved; as given when that fails.
std::string canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

void showBox(QWidget* owner, const char* text)
{
    const std::string caption = owner ? owner->windowTitle().toStdString() : "";
    Dialogs::Get().MessageBox(owner, text, caption, Dialogs::Buttons::Ok,
                              Dialogs::Icon::Information);
}

} // namespace

bool IsSchemeOfOtherPrograms(const std::string& scheme)
{
    static const char* const kOwned[] = {
        "about", "blob",  "chrome",     "data",     "file",        "ftp",  "ftps",
        "http",  "https", "javascript", "mailto",   "news",        "nntp", "resource",
        "sftp",  "smb",   "ssh",        "vbscript", "view-source", "ws",   "wss",
    };
    const std::string s = lower(scheme);
    for (const char* owned : kOwned) {
        if (s == owned)
            return true;
    }
    return false;
}

NameCheck CheckName(const std::string& typed, std::string& name)
{
    size_t begin = 0;
    size_t end = typed.size();
    while (begin < end && isSpaceOrControl(typed[begin]))
        begin++;
    while (end > begin && isSpaceOrControl(typed[end - 1]))
        end--;
    // For " MyTel" followed by a tab, begin is 1 and end is 6, which gives "MyTel". Text of
    // nothing but blanks ends with begin equal to end and gives an empty name.
    name = typed.substr(begin, end - begin);
    if (name.empty())
        return NameCheck::Empty;
    // The name becomes a file name and a MIME type: anything but a scheme
    // could leave the folder or add keys to the entry.
    if (!UrlProtocol::IsSchemeSyntax(name) || IsSchemeOfOtherPrograms(name))
        return NameCheck::Invalid;
    return NameCheck::Ok;
}

UrlProtocol::Handler BuildHandler(const std::string& name)
{
    UrlProtocol::Handler h;
    // The scheme and the entry name use the folded form, the display name keeps the typed case:
    // "MyTel" gives "mytel" and "URL:MyTel Protocol".
    h.scheme = lower(name);
    h.displayName = "URL:" + name + " Protocol";
    h.entryName = Branding::fileName + "-" + h.scheme;
    h.program = Paths::GetExecutablePath();
    h.urlArgumentPrefix = "/" + Branding::fileName + "=";
    const std::string profileDir = Paths::GetProfileDir();
    // Comparing resolved paths keeps a link to the same folder from adding the argument. The
    // argument itself carries the profile path as configured, not resolved.
    if (canonical(Paths::GetExecutableDir()) != canonical(profileDir))
        h.extraArguments.push_back("/profiledir=" + profileDir);
    return h;
}

bool Register(QWidget* owner, const std::string& typed)
{
    std::string name;
    switch (CheckName(typed, name)) {
    case NameCheck::Empty:
        showBox(owner, "Protocol name can not be empty");
        return false;
    case NameCheck::Invalid:
        // CheckName fills in the name before it rejects it, so the log shows the trimmed text.
        LOG("URL protocol not registered: \"%s\" is not a URL scheme this program may take\n",
            name.c_str());
        showBox(owner, "Invalid protocol name");
        return false;
    case NameCheck::Ok:
        break;
    }
    std::string error;
    if (!UrlProtocol::Register(BuildHandler(name), error)) {
        LOG("URL protocol \"%s\" not registered: %s\n", name.c_str(), error.c_str());
        showBox(owner, "Failed to create registry entries");
        return false;
    }
    LOG("URL protocol \"%s\" registered\n", name.c_str());
    showBox(owner, "Registry updated");
    return true;
}

} // namespace UrlProtocolRegistration
