/*
 * Fixes one profile directory and builds the full names of the program's files in it.
 * SetProfileDir has to run first, as it fills the global that the file getters prepend; until then
 * their names start at the root directory. Most of those names also contain the executable's base
 * name, so a renamed or overridden executable uses its own set of files.
 */
#include "config/Paths.h"

#include "config/Branding.h"
#include "config/Utils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Paths {

AnsiString profileDir;

namespace {

AnsiString& ExecutableOverride()
{
    static AnsiString path;
    return path;
}

AnsiString HomeDir()
{
    const char* home = getenv("HOME");
    // An unset, empty or relative HOME is passed over and the password database asked instead; an
    // empty result means that neither gave a directory.
    if (home != nullptr && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return AnsiString();
}

// Creates the directory and its missing parents (only the user may enter the
// new ones); true when it exists afterwards.
bool MakeDirs(const AnsiString& dir)
{
    if (dir.empty())
        return false;
    // The search starts at 1 so that the leading '/' does not yield an empty part. "/a/b" makes
    // "/a" first; then no further '/' is found and substr takes the whole "/a/b".
    for (size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
        const AnsiString part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (pos == AnsiString::npos)
            break;
    }
    // EEXIST above also covers a plain file of that name, so only this test proves that a
    // directory is there.
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The per-user profile used when the program's own folder is read-only (an
// installed program).
AnsiString UserProfileDir()
{
    AnsiString base;
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        base = xdg;
    else
        base = HomeDir() + "/.config";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    AnsiString dir =
        base + "/" + (Branding::fileName.empty() ? AnsiString("vorn") : Branding::fileName);
    MakeDirs(dir);
    return dir;
}

AnsiString BaseNamedFile(const char* suffix)
{
    return profileDir + "/" + GetExecutableBaseName() + suffix;
}

} // namespace

void SetProfileDir(const AnsiString& dir)
{
    AnsiString value = ::Trim(dir, TrimSet::BlanksAndControls);
    if (!value.empty() && value.back() == '/')
        value.pop_back();
    if (value.empty()) {
        value = GetExecutableDir();
        // An executable in the root has the directory "", which access would refuse, so "/" is
        // tested in its place. An unknown executable gives "" too, hence the separate test of its
        // path.
        const AnsiString check = value.empty() ? AnsiString("/") : value;
        if (GetExecutablePath().empty() || access(check.c_str(), W_OK) != 0)
            value = UserProfileDir();
    }
    profileDir = value;
}

AnsiString GetProfileDir()
{
    return profileDir;
}

AnsiString GetImgFile(const char* name)
{
    return profileDir + "/img/" + (name ? name : "");
}

AnsiString GetConfig()
{
    return BaseNamedFile(".json");
}

AnsiString GetLogFile()
{
    return BaseNamedFile(".log");
}

AnsiString GetContactsFile()
{
    return BaseNamedFile("_contacts.json");
}

AnsiString GetHistoryFile()
{
    return BaseNamedFile("_history.json");
}

AnsiString GetButtonsFile()
{
    return BaseNamedFile("_buttons.json");
}

AnsiString GetExecutablePath()
{
    if (!ExecutableOverride().empty())
        return ExecutableOverride();
    char buf[PATH_MAX];
    const ssize_t len = readlink("/proc/self/exe", buf, sizeof(buf));
    // readlink adds no terminating zero and cuts a long path silently, so a completely filled
    // buffer counts as a failure.
    if (len <= 0 || static_cast<size_t>(len) >= sizeof(buf))
        return AnsiString();
    return AnsiString(buf, static_cast<size_t>(len));
}

AnsiString GetExecutableDir()
{
    const AnsiString path = GetExecutablePath();
    const size_t slash = path.rfind('/');
    if (slash == AnsiString::npos)
        return AnsiString();
    return path.substr(0, slash);
}

AnsiString GetExecutableBaseName()
{
    const AnsiString path = GetExecutablePath();
    const size_t slash = path.rfind('/');
    AnsiString name = slash == AnsiString::npos ? path : path.substr(slash + 1);
    // A leading dot starts a hidden name, not an extension.
    const size_t dot = name.rfind('.');
    if (dot != AnsiString::npos && dot > 0)
        name.erase(dot);
    return name;
}

void SetExecutablePath(const AnsiString& path)
{
    ExecutableOverride() = path;
}

} // namespace Paths
