#include "buttons/ui/FormButtonEdit.h"
#include "config/Paths.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

QString q(const AnsiString& s)
{
    return QString::fromStdString(s);
}

bool fileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

// Whether the file lies directly in `folder`. Folders compare exactly:
// on this system "Scripts" and "scripts" are two folders, and a file taken
// from the wrong one would never be found under its bare name.
bool isDirectlyIn(const std::string& file, const AnsiString& folder)
{
    const QFileInfo fileInfo(QString::fromStdString(file));
    const QFileInfo folderInfo(q(folder));
    QString a = fileInfo.canonicalPath();
    QString b = folderInfo.canonicalFilePath();
    if (a.isEmpty() || b.isEmpty()) {
        a = QDir::cleanPath(fileInfo.absolutePath());
        b = QDir::cleanPath(folderInfo.absoluteFilePath());
    }
    return a == b;
}

AnsiString bareName(const std::string& file)
{
    return QFileInfo(QString::fromStdString(file)).fileName().toStdString();
}

// A name that stays inside its folder: no separator, not "." or "..".
bool isBareName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

const char* const kRingWaveRefused =
    "Entry was not updated.\nFor portability ring WAVE files must be placed in application "
    "subdirectory.";
const char* const kScriptRefused =
    "Entry was not updated.\nFor portability script files must be placed in \"script\" "
    "subdirectory.";
const char* const kSourceWaveRefused =
    "File was not updated.\nFor portability source WAVE files must be placed in application "
    "directory.";
const char* const kScriptNotCreated = "Could not create file in \"script\" subdirectory.";

} // namespace

void TfrmButtonEdit::warn(const char* text)
{
    Dialogs::Get().MessageBox(this, text, windowTitle().toStdString(), Dialogs::Buttons::Ok,
                              Dialogs::Icon::Warning);
}

void TfrmButtonEdit::SelectImgClick(QObject* sender)
{
    QLineEdit* edit = nullptr;
    if (sender == btnSelectImgIdle)
        edit = edImgIdle;
    else if (sender == btnSelectImgTerminated)
        edit = edImgTerminated;
    else if (sender == btnSelectImgEarly)
        edit = edImgEarly;
    else if (sender == btnSelectImgConfirmed)
        edit = edImgConfirmed;
    if (!edit)
        return;
    const AnsiString folder = Paths::GetProfileDir() + "/img/";
    FileDialogRequest request;
    request.parent = this;
    request.initialDir = folder;
    const AnsiString current = folder + edit->text().toStdString();
    if (fileExists(q(current)))
        request.fileName = current;
    std::string chosen;
    if (!Dialogs::Get().OpenFile(request, chosen))
        return;
    // Looked up in the "img" folder by name when the button loads it.
    edit->setText(q(bareName(chosen)));
}

void TfrmButtonEdit::SelectColorClick()
{
    colorDialogColor = cfg->backgroundColor;
    int32_t color = colorDialogColor;
    if (Dialogs::Get().ChooseColor(this, color))
        colorDialogColor = color;
}

// Lets the user pick a file of `folder` (created when missing) for `edit`,
// which then holds its bare name; a file of another folder is refused with
// `refused` and the edit keeps its text.
void TfrmButtonEdit::pickFileOfFolder(QLineEdit* edit, const AnsiString& folder, const char* filter,
                                      const char* refused)
{
    QDir().mkpath(q(folder));
    FileDialogRequest request;
    request.parent = this;
    request.filter = filter;
    request.initialDir = folder;
    const AnsiString current = folder + "/" + edit->text().toStdString();
    if (fileExists(q(current)))
        request.fileName = current;
    std::string chosen;
    if (!Dialogs::Get().OpenFile(request, chosen))
        return;
    if (!isDirectlyIn(chosen, folder)) {
        warn(refused);
        return;
    }
    edit->setText(q(bareName(chosen)));
}

void TfrmButtonEdit::btnSelectWaveClick()
{
    pickFileOfFolder(edPagingTxWaveFile, Paths::GetProfileDir(),
                     "WAVE files (*.wav)|*.wav|All files|*.*", kRingWaveRefused);
}

void TfrmButtonEdit::btnSelectScriptClick()
{
    pickFileOfFolder(edScriptFile, Paths::GetProfileDir() + "/scripts",
                     "Lua files (*.lua)|*.lua|All files|*.*", kScriptRefused);
}

void TfrmButtonEdit::btnSelectWaveFileClick()
{
    const AnsiString dir = Paths::GetProfileDir();
    FileDialogRequest request;
    request.parent = this;
    request.filter = "WAVE files (*.wav)|*.wav";
    request.initialDir = dir;
    if (!edSoundInputWave->text().isEmpty())
        lastSourceWaveFile = dir + "/" + edSoundInputWave->text().toStdString();
    request.fileName = lastSourceWaveFile;
    std::string chosen;
    if (!Dialogs::Get().OpenFile(request, chosen))
        return;
    lastSourceWaveFile = chosen;
    if (!isDirectlyIn(chosen, dir)) {
        warn(kSourceWaveRefused);
        return;
    }
    edSoundInputWave->setText(q(bareName(chosen)));
}

void TfrmButtonEdit::btnSelectedScriptOnButtonEditClick(QObject* sender)
{
    if (sender != btnSelectedScriptOnButtonEdit)
        return;
    const QString dir = q(Paths::GetProfileDir() + "/scripts");
    QDir().mkpath(dir);
    QString name = edScriptFile->text();
    if (name.isEmpty()) {
        name = "on_btn_" + QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss_zzz") + ".lua";
        edScriptFile->setText(name);
    }
    // The script stays inside the scripts folder, whatever the box holds.
    if (!isBareName(name)) {
        warn(kScriptNotCreated);
        return;
    }
    const QString path = dir + "/" + name;
    const QFileInfo info(path);
    // A folder of that name is no script the window could open or save.
    if (info.exists() && !info.isFile()) {
        warn(kScriptNotCreated);
        return;
    }
    if (!info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            warn(kScriptNotCreated);
            return;
        }
        file.close();
    }
    if (openScriptWindow)
        openScriptWindow(path.toStdString());
}
