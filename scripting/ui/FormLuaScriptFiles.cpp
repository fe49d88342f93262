// The script window's files: opening, saving, the save question, drops.
#include "config/AtomicFile.h"
#include "config/Settings.h"
#include "config/TextLines.h"
#include "editor/FormTextEditor.h"
#include "platform/Dialogs.h"
#include "scripting/ui/FormLuaScript.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

const char kFilter[] = "Lua files (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*";

// Yes/No/Cancel, question icon, Cancel as the default button.
constexpr unsigned kSaveQuestionStyle = 0x3 | 0x20 | 0x200;
// Yes/No, exclamation icon, No as the default button.
constexpr unsigned kOverwriteQuestionStyle = 0x4 | 0x30 | 0x100;

// The folder part of a path ("" for a bare name); the root stays "/".
AnsiString folderOf(const AnsiString& path)
{
    const size_t slash = path.rfind('/');
    if (slash == AnsiString::npos)
        return "";
    return slash == 0 ? AnsiString("/") : path.substr(0, slash);
}

AnsiString nameOf(const AnsiString& path)
{
    const size_t slash = path.rfind('/');
    return slash == AnsiString::npos ? path : path.substr(slash + 1);
}

AnsiString withExtension(const AnsiString& path, const char* extension)
{
    std::filesystem::path p(path);
    p.replace_extension(extension);
    return p.string();
}

bool fileExists(const AnsiString& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

void TfrmLuaScript::UpdateCaption(const AnsiString& file, bool isModified)
{
    if (file.empty()) {
        setWindowTitle("[new file] - LuaScript");
        return;
    }
    const AnsiString caption =
        "[" + nameOf(file) + (isModified ? " *" : "") + "] - [" + folderOf(file) + "] - LuaScript";
    setWindowTitle(QString::fromStdString(caption));
}

void TfrmLuaScript::showBox(const std::string& text)
{
    Dialogs::Get().MessageBox(this, text, windowTitle().toStdString(), Dialogs::Buttons::Ok,
                              Dialogs::Icon::Warning);
}

void TfrmLuaScript::OpenFile(const AnsiString& path)
{
    appSettings.ScriptWindow.AddMru(path);
    modified = false;
    if (!fileExists(path)) {
        showBox("File doesn't exist.");
        return;
    }
    std::string text;
    if (LoadTextLines(path, text) != 0) {
        showBox("Failed to load data from file.");
        return;
    }
    setEditorText(text);
    fileName = path;
    UpdateCaption(path, false);
}

void TfrmLuaScript::actFileOpenExecute()
{
    if (AskSaveChanges())
        return;
    FileDialogRequest request;
    request.parent = this;
    request.initialDir = appSettings.ScriptWindow.LastDir;
    request.filter = kFilter;
    std::string path;
    if (!Dialogs::Get().OpenFile(request, path))
        return;
    appSettings.ScriptWindow.LastDir = folderOf(path);
    OpenFile(path);
}

bool TfrmLuaScript::writeFile(const AnsiString& path)
{
    const int err = ReplaceFileContents(path, CrLfLines(editor->GetText()), 0644);
    if (err == 0)
        return true;
    showBox("Failed to save file " + path + ":\n" + strerror(err));
    return false;
}

void TfrmLuaScript::actFileSaveExecute()
{
    // A new text, or an example, has no folder yet.
    if (folderOf(fileName).empty()) {
        saveAs();
        return;
    }
    if (!writeFile(fileName))
        return;
    modified = false;
    UpdateCaption(fileName, false);
}

void TfrmLuaScript::actFileSaveAsExecute()
{
    saveAs();
}

TfrmLuaScript::SaveResult TfrmLuaScript::saveAs()
{
    FileDialogRequest request;
    request.parent = this;
    request.initialDir = appSettings.ScriptWindow.LastDir;
    request.fileName = fileName;
    request.filter = kFilter;
    request.filterIndex = saveFilterIndex;
    std::string chosen;
    int filter = saveFilterIndex;
    if (!Dialogs::Get().SaveFileWithFilter(request, chosen, filter))
        return SaveResult::Cancelled;
    saveFilterIndex = filter;

    AnsiString name = chosen;
    if (filter == 1)
        name = withExtension(chosen, ".lua");
    else if (filter == 2)
        name = withExtension(chosen, ".txt");
    appSettings.ScriptWindow.AddMru(name);
    appSettings.ScriptWindow.LastDir = folderOf(name);

    if (fileExists(name) &&
        Dialogs::Get().StyledMessageBox(
            this,
            "File already exists, file will be overwritten.\r\nAre you sure you want to continue?",
            windowTitle().toStdString(), kOverwriteQuestionStyle) != Dialogs::kIdYes)
        return SaveResult::Cancelled;

    fileName = name;
    if (!writeFile(name)) {
        // Nothing was saved: the text stays marked as changed.
        UpdateCaption(name, true);
        return SaveResult::Failed;
    }
    modified = false;
    UpdateCaption(name, false);
    return SaveResult::Saved;
}

bool TfrmLuaScript::AskSaveChanges()
{
    if (!modified)
        return false;
    switch (Dialogs::Get().StyledMessageBox(this, "Save current file?", "Current file not saved",
                                            kSaveQuestionStyle)) {
    case Dialogs::kIdYes:
        // A save the user cancels lets the action go on; one that failed
        // stops it, so the text is not lost.
        return saveAs() == SaveResult::Failed;
    case Dialogs::kIdNo:
        return false;
    default:
        break;
    }
    return true;
}

void TfrmLuaScript::FilesDropped(const std::vector<std::string>& paths)
{
    if (paths.empty() || AskSaveChanges())
        return;
    OpenFile(paths.front());
}
