/*
 * Connects scripts to the desktop and the machine: clipboard, folders, other windows, opening
 * files and programs, and audio devices. ShellExecute only gathers its arguments and leaves the
 * choice of what to open to ShellOpen. The last four functions call callbacks held by
 * ScriptServices, and when one is not set they log that and return normally. Nothing here goes
 * through the run's host, so these functions also work in a run without a window.
 */
#include "config/Log.h"
#include "config/Paths.h"
#include "engine/Ua.h"
#include "platform/DesktopQuery.h"
#include "platform/ShellOpen.h"
#include "platform/qt/AudioDevicesList.h"
#include "scripting/ScriptFunctionList.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptServices.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace ScriptFunctions;

namespace {

// The results scripts know from the Windows shell.
constexpr int kShellOk = 42;
// Also the answer for an empty path and for "explore" on anything but a folder.
constexpr int kShellFileNotFound = 2;
// Covers every refusal by the opener and a program that could not be started.
constexpr int kShellNoAssociation = 31;

int OpenLocal(const QString& path)
{
    return ShellOpener::Get().OpenUrl(QUrl::fromLocalFile(path).toString().toStdString())
               ? kShellOk
               : kShellNoAssociation;
}

// Opens addresses, files and folders and starts programs, never through a
// shell: a script's parameters reach a program only as its arguments. The
// script is the user's own, so any address goes to the desktop's opener.
int ShellOpen(const AnsiString& operation, const AnsiString& file, const AnsiString& params,
              const AnsiString& dir)
{
    // The order of the tests decides the outcome: address, folder, program, then document.
    // "tel:123" has a three-letter scheme and goes straight to the opener, while "notes.txt" has
    // none and is looked up as a file.
    const QString qfile = QString::fromStdString(file);
    const QUrl url(qfile, QUrl::StrictMode);
    // One letter before a colon is a drive, not a scheme; a leading "/" a path.
    if (url.isValid() && url.scheme().size() > 1 && !qfile.startsWith('/'))
        return ShellOpener::Get().OpenUrl(file) ? kShellOk : kShellNoAssociation;
    // A relative name is taken from `dir` when one is given, so "a.txt" with "/tmp" becomes
    // "/tmp/a.txt"; otherwise it counts from the process's working directory.
    QString path = qfile;
    if (!dir.empty() && QFileInfo(path).isRelative())
        path = QDir(QString::fromStdString(dir)).filePath(path);
    // A file found here wins over a program of the same name on PATH. The PATH search uses the
    // name as given, without `dir`, and a failed search leaves an empty info that the next test
    // reports as not found.
    QFileInfo info(path);
    // A bare name that is no file here is a program to find on PATH.
    if (!path.isEmpty() && !info.exists() && !qfile.contains('/'))
        info = QFileInfo(QStandardPaths::findExecutable(qfile));
    if (path.isEmpty() || !info.exists())
        return kShellFileNotFound;
    // Must come before the executable test, because folders usually carry the execute permission
    // too.
    if (info.isDir())
        return OpenLocal(info.absoluteFilePath());
    // Past this point only regular files remain; devices and sockets are turned away.
    if (operation == "explore" || !info.isFile())
        return kShellFileNotFound;
    if (info.isExecutable()) {
        std::vector<std::string> args;
        // Splits at spaces but keeps quoted parts together: -n "a b" gives the two arguments -n
        // and a b.
        for (const QString& a : QProcess::splitCommand(QString::fromStdString(params)))
            args.push_back(a.toStdString());
        // The absolute path is handed on, so the program found above is the one started, wherever
        // it runs.
        return ShellOpener::Get().StartDetached(info.absoluteFilePath().toStdString(), args, dir)
                   ? kShellOk
                   : kShellNoAssociation;
    }
    return OpenLocal(info.absoluteFilePath());
}

void MissingService(const char* name)
{
    LOG("Lua error: %s is not available\n", name);
}

} // namespace

namespace ScriptFn {

int GetClipboardText(lua_State* L)
{
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    lua_pushstring(L, text.c_str());
    return 1;
}

int SetClipboardText(lua_State* L)
{
    AnsiString text;
    // An empty text is still set; only a missing one leaves the clipboard as it was.
    if (!TextLast(L, text)) {
        LOG("Lua error: str == NULL\n");
        return 0;
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return 0;
}

int ForceDirectories(lua_State* L)
{
    AnsiString path;
    // Stays -1 unless a folder is really there at the end. An existing folder counts as success,
    // missing parents are created along the way, and a path that names a regular file fails.
    int result = -1;
    if (TextLast(L, path) && !path.empty()) {
        const QString qpath = QString::fromStdString(path);
        if (QFileInfo(qpath).isDir() || QDir().mkpath(qpath))
            result = QFileInfo(qpath).isDir() ? 0 : -1;
    }
    lua_pushnumber(L, result);
    return 1;
}

int FindWindowByCaptionAndExeName(lua_State* L)
{
    AnsiString caption, exe;
    // Either one is enough. The missing one is passed as null, not as empty text, so the search
    // can tell the two apart.
    const bool haveCaption = TextArg(L, 1, caption);
    const bool haveExe = TextArg(L, 2, exe);
    if (!haveCaption && !haveExe) {
        LOG("Lua: either window name or exe name is required\n");
        lua_pushnumber(L, 0);
        return 1;
    }
    const uint64_t w = DesktopQuery_FindWindowByCaptionAndExe(
        haveCaption ? caption.c_str() : nullptr, haveExe ? exe.c_str() : nullptr);
    lua_pushnumber(L, static_cast<lua_Number>(w));
    return 1;
}

int ShellExecute(lua_State* L)
{
    // All four are optional here; ShellOpen deals with the empty ones.
    AnsiString operation, file, params, dir;
    TextArg(L, 1, operation);
    TextArg(L, 2, file);
    TextArg(L, 3, params);
    TextArg(L, 4, dir);
    lua_pushinteger(L, ShellOpen(operation, file, params, dir));
    return 1;
}

int GetExeName(lua_State* L)
{
    lua_pushstring(L, Paths::GetExecutablePath().c_str());
    return 1;
}

int GetProfileDir(lua_State* L)
{
    lua_pushstring(L, Paths::GetProfileDir().c_str());
    return 1;
}

int RefreshAudioDevicesList(lua_State*)
{
    // GetAudioDevice reads the same instance, so positions a script noted earlier may name other
    // devices after this.
    AudioDevicesList::Instance().Refresh();
    return 0;
}

int GetAudioDevice(lua_State* L)
{
    AnsiString module, direction;
    // Stays null when any check below fails. The chain logs only the first problem, and the list
    // is looked up only once the direction is known to be valid.
    const std::vector<AnsiString>* list = nullptr;
    if (!TextArg(L, 1, module)) {
        LOG("Lua error: audio module name == NULL\n");
    } else if (!TextArg(L, 2, direction)) {
        LOG("Lua error: direction for audio module == NULL (expecting \"in\" or \"out\"\n");
    } else if (direction != "in" && direction != "out") {
        LOG("Lua error: unexpected direction for audio module (expecting \"in\" or \"out\"\n");
    } else if (!(list = AudioDevicesList::Instance().ListFor(module, direction == "out"))) {
        LOG("Lua error: unhandled audio module name\n");
    }
    // Positions count from 0, unlike Lua tables. With two devices, 0 and 1 return a name and 1,
    // while 2 returns "" and 0, so a script can count up until the second result is 0.
    const lua_Integer pos = IntArg(L, 3);
    if (list && pos >= 0 && pos < static_cast<lua_Integer>(list->size())) {
        lua_pushstring(L, (*list)[static_cast<size_t>(pos)].c_str());
        lua_pushinteger(L, 1);
    } else {
        lua_pushstring(L, "");
        lua_pushinteger(L, 0);
    }
    return 2;
}

int GetAudioRxSignalLevel(lua_State* L)
{
    lua_pushinteger(L, static_cast<unsigned>(Ua::Instance()->GetAudioRxSignalLevel()));
    return 1;
}

int ReadContacts(lua_State*)
{
    if (ScriptServices::Instance().readContacts)
        ScriptServices::Instance().readContacts();
    else
        MissingService("ReadContacts");
    return 0;
}

int AppendContactNoteText(lua_State* L)
{
    AnsiString text;
    TextArg(L, 1, text);
    if (ScriptServices::Instance().appendContactNoteText)
        ScriptServices::Instance().appendContactNoteText(text);
    else
        MissingService("AppendContactNoteText");
    return 0;
}

int SendTextMessage(lua_State* L)
{
    AnsiString target, text;
    TextArg(L, 1, target);
    TextArg(L, 2, text);
    // The flag is only passed on; the service decides what a message not marked for sending means.
    const bool send = IntArg(L, 3) != 0;
    if (ScriptServices::Instance().sendTextMessage)
        ScriptServices::Instance().sendTextMessage(target, text, send);
    else
        MissingService("SendTextMessage");
    return 0;
}

int SetAppStatus(lua_State* L)
{
    AnsiString id, text;
    TextArg(L, 1, id);
    // The script passes id, priority, text in this order, and a missing text does not stop the
    // call.
    const int priority = static_cast<int>(IntArg(L, 2));
    TextArg(L, 3, text);
    if (ScriptServices::Instance().setAppStatus)
        ScriptServices::Instance().setAppStatus(id, priority, text);
    else
        MissingService("SetAppStatus");
    return 0;
}

} // namespace ScriptFn
