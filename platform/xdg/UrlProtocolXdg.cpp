// The handler as the freedesktop.org desktops keep it: a desktop entry in
// the user's data folder names the program for x-scheme-handler/<scheme>,
// and xdg-mime makes it the user's default for that type.
#include "config/AtomicFile.h"
#include "config/WholeFile.h"
#include "platform/RunProgram.h"
#include "platform/UrlProtocol.h"
#include "platform/xdg/DesktopEntry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace UrlProtocol {

namespace {

constexpr int kXdgMimeTimeoutMs = 15000;

// Fixed ranges instead of isalpha, whose answer depends on the locale and which must not get
// negative values.
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Empty text passes: that is right for a URL prefix, which may be empty, while IsSchemeSyntax and
// Register test schemes and entry names for emptiness themselves.
bool onlyOf(const std::string& text, const char* extra)
{
    for (const char c : text) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && !strchr(extra, c))
            return false;
    }
    return true;
}

// A base folder of the XDG scheme: the variable when it holds an absolute
// path, else the fallback under $HOME; empty without either.
std::string baseFolder(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
        return "";
    return std::string(home) + "/" + fallback;
}

// Makes the folder and its missing parents; 0 or an errno value.
int makeFolders(const std::string& path)
{
    // Starts at 1 to skip the leading slash. For /home/u/.local the passes make /home, /home/u and
    // then, with at at npos, the whole path; the break there keeps at + 1 from wrapping round to
    // 0.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (at == std::string::npos)
            break;
    }
    // EEXIST also comes back for a plain file of that name, so the result is looked at once more.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// For the program /opt/app, the prefix --url= and the extra argument -q this gives "/opt/app"
// --url=%u "-q". The prefix goes in unquoted, so Register must have checked its characters before.
bool buildExec(const Handler& h, std::string& exec)
{
    std::string command = DesktopEntry::QuoteArgument(h.program);
    // A field code must stand outside quotes; the prefix needs none.
    command += " " + h.urlArgumentPrefix + "%u";
    for (const std::string& a : h.extraArguments)
        command += " " + DesktopEntry::QuoteArgument(a);
    return DesktopEntry::EscapeValue(command, exec);
}

// Whether the user's MIME defaults name the entry first for the type, as
// xdg-mime writes them; xdg-mime ends with success even when it could not
// write the file.
bool defaultRecorded(const std::string& listFile, const std::string& mimeType,
                     const std::string& desktopFile)
{
    std::string text;
    if (ReadWholeFile(listFile, text) != 0)
        return false;
    std::istringstream lines(text);
    std::string line;
    bool inDefaults = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Any other section header switches this off, so a line for the same type in another
            // section does not count.
            inDefaults = line == "[Default Applications]";
            continue;
        }
        const std::string prefix = mimeType + "=";
        if (inDefaults && line.compare(0, prefix.size(), prefix) == 0) {
            const std::string value = line.substr(prefix.size());
            // The first line for the type decides. From a.desktop;b.desktop; the part before the
            // first semicolon is compared; without a semicolon, find gives npos and the whole
            // value is.
            return value.substr(0, value.find(';')) == desktopFile;
        }
    }
    return false;
}

} // namespace

// Upper-case letters pass here; Register refuses them itself.
bool IsSchemeSyntax(const std::string& scheme)
{
    return !scheme.empty() && scheme.size() <= 64 && isAsciiLetter(scheme[0]) &&
           onlyOf(scheme, "+-.");
}

// Checks the handler's fields and both base folders before it touches the disk, then writes the
// entry, lets xdg-mime set the default and reads the result back. An entry already written stays
// in place when a later step fails.
bool Register(const Handler& h, std::string& error)
{
    error.clear();
    if (!IsSchemeSyntax(h.scheme) ||
        h.scheme.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
        error = "not a lower-case URL scheme";
        return false;
    }
    // With no slash among the allowed characters and no leading dot, the name stays inside the
    // applications folder and is not a hidden file.
    if (h.entryName.empty() || h.entryName[0] == '.' || !onlyOf(h.entryName, "-_.+")) {
        error = "the entry's name is not a plain file name";
        return false;
    }
    if (!onlyOf(h.urlArgumentPrefix, "/=-_.+")) {
        error = "the URL argument's prefix needs quoting";
        return false;
    }
    if (h.program.empty() || h.program[0] != '/') {
        error = "the program's path is not absolute";
        return false;
    }

    // Escaping the display name also keeps a line break in it from starting a key of its own, as
    // control characters are refused.
    std::string exec;
    std::string name;
    if (!buildExec(h, exec) || !DesktopEntry::EscapeValue(h.displayName, name)) {
        error = "the program's path or an argument holds a control character or is not UTF-8";
        return false;
    }
    const std::string mimeType = "x-scheme-handler/" + h.scheme;
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=" +
                             name +
                             "\n"
                             "NoDisplay=true\n"
                             "MimeType=" +
                             mimeType +
                             ";\n"
                             "Exec=" +
                             exec + "\n";

    const std::string dataHome = baseFolder("XDG_DATA_HOME", ".local/share");
    const std::string configHome = baseFolder("XDG_CONFIG_HOME", ".config");
    if (dataHome.empty() || configHome.empty()) {
        error = "neither XDG_DATA_HOME and XDG_CONFIG_HOME nor HOME name an absolute folder";
        return false;
    }
    const std::string folder = dataHome + "/applications";
    int err = makeFolders(folder);
    if (err != 0) {
        error = "cannot make the folder " + folder + ": " + strerror(err);
        return false;
    }
    const std::string desktopFile = h.entryName + ".desktop";
    const std::string path = folder + "/" + desktopFile;
    // Written before xdg-mime runs, which is given the entry by its file name.
    err = WriteFileAtomically(path, text, 0644);
    if (err != 0) {
        error = "cannot write " + path + ": " + strerror(err);
        return false;
    }

    std::string output;
    std::string runError;
    const int code = RunProgram({"xdg-mime", "default", desktopFile, mimeType}, kXdgMimeTimeoutMs,
                                output, runError);
    // A negative code means that the run itself failed and runError tells why; a positive one is
    // the exit code of xdg-mime.
    if (code != 0) {
        error = code < 0 ? runError
                         : "xdg-mime ended with code " + std::to_string(code) + ": " + output;
        return false;
    }
    const std::string listFile = configHome + "/mimeapps.list";
    if (!defaultRecorded(listFile, mimeType, desktopFile)) {
        error = "xdg-mime did not make " + desktopFile + " the default for " + mimeType + " in " +
                listFile;
        return false;
    }
    return true;
}

} // namespace UrlProtocol
