/*
 * Edits the Lua script name of each event and the two timer periods, and lets the user pick,
 * create and open the script files. One table of rows drives it all: the constructor builds the
 * widgets from it, and Fill and ReadBack reach the settings through its member pointers. A clicked
 * button is turned back into its row by rowOf, which gives the edit to work on. Both button
 * handlers change only the edit and the disk; the settings take the names when ReadBack runs.
 */
#include "settings_ui/pages/ScriptsPage.h"

#include "config/Paths.h"
#include "platform/Dialogs.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/ProfileFilePicker.h"
#include "settings_ui/ScriptWindowHook.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QWindow>
#include <filesystem>

using namespace FieldConvert;
using namespace PageWidgets;

namespace {

const char* const kScriptRefused = "Entry was not updated.\nFor portability script files must be "
                                   "placed in \"script\" subdirectory.";
const char* const kScriptNotCreated = "Could not create file in \"script\" subdirectory.";

using S_ = Settings::_Scripts;

// A period below 1 ms, or text that is no number, is a second.
int period(const QLineEdit* edit)
{
    // So "250" gives 250, while "0", "-5" and "abc" all give 1000.
    const int v = ToInt(edit->text(), 1000);
    return v < 1 ? 1000 : v;
}

} // namespace

const std::array<ScriptsPage::Row, ScriptsPage::kRows>& ScriptsPage::Rows()
{
    // The table is built once, at the first call. A row's position is also its index in edits,
    // pickers and editors, so an entry can be moved freely, but adding or removing one means
    // changing kRows too.
    static const std::array<Row, kRows> rows = {{
        {"on making call", "edScriptOnMakeCallFile", "btnSelectedScriptOnMakeCallChange",
         "btnSelectedScriptOnMakeCallEdit", &S_::OnMakeCall, "on_make_call"},
        {"on call state change", "edScriptOnCallStateChangeFile",
         "btnSelectedScriptOnCallStateChange", "btnSelectedScriptOnCallStateEdit", &S_::OnCallState,
         "on_call_state"},
        {"on streaming state change", "edScriptOnStreamingStateChangeFile",
         "btnSelectedScriptOnStreamingStateChange", "btnSelectedScriptOnStreamingStateEdit",
         &S_::OnStreamingState, "on_streaming_state"},
        {"on registration state change", "edScriptOnRegistrationStateChangeFile",
         "btnSelectedScriptOnRegistrationStateChange", "btnSelectedScriptOnRegistrationStateEdit",
         &S_::OnRegistrationState, "on_registration_state"},
        {"on startup", "edScriptOnStartupFile", "btnSelectedScriptOnStartupChange",
         "btnSelectedScriptOnStartupEdit", &S_::OnStartup, "on_startup"},
        {"on timer", "edScriptOnTimerFile", "btnSelectedScriptOnTimerChange",
         "btnSelectedScriptOnTimerEdit", &S_::OnTimer, "on_timer"},
        {"on timer 2", "edScriptOnTimer2File", "btnSelectedScriptOnTimer2Change",
         "btnSelectedScriptOnTimer2Edit", &S_::OnTimer2, "on_timer2"},
        {"on BLF (dialog-info) change", "edScriptOnDialogInfoFile",
         "btnSelectedScriptOnDialogInfoChange", "btnSelectedScriptOnDialogInfoEdit",
         &S_::OnDialogInfo, "on_dialog_info"},
        {"on dial (keypad)", "edScriptOnDialFile", "btnSelectedScriptOnDialChange",
         "btnSelectedScriptOnDialEdit", &S_::OnDial, "on_dial"},
        {"on programmable button", "edScriptOnProgrammableButtonFile",
         "btnSelectedScriptOnProgrammableButtonChange", "btnSelectedScriptOnProgrammableButtonEdit",
         &S_::OnProgrammableButton, "on_programmable_button"},
        {"on audio device error", "edScriptOnAudioErrorFile", "btnSelectedScriptOnAudioErrorChange",
         "btnSelectedScriptOnAudioErrorEdit", &S_::OnAudioDeviceError, "on_audio_error"},
        {"on custom request reply", "edScriptOnCustomRequestReplyFile",
         "btnSelectedScriptOnCustomRequestReplyChange", "btnSelectedScriptOnCustomRequestReplyEdit",
         &S_::OnCustomRequestReply, "on_custom_request_reply"},
        {"on contact note open", "edScriptOnContactNoteOpenFile",
         "btnSelectedScriptOnContactNoteOpenChange", "btnSelectedScriptOnContactNoteOpenEdit",
         &S_::OnContactNoteOpen, "on_contact_note_open"},
        {"on recorder state", "edScriptOnRecorderStateFile",
         "btnSelectedScriptOnRecorderStateChange", "btnSelectedScriptOnRecorderStateEdit",
         &S_::OnRecorderState, "on_recorder_state"},
    }};
    return rows;
}

AnsiString ScriptsPage::ScriptsFolder()
{
    return Paths::GetProfileDir() + "/scripts";
}

ScriptsPage::ScriptsPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsScripts");
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(this, "Lua scripts executed on events (\\script subdirectory)"), 0, 0, 1,
                    4);
    const QIcon editIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    // The grid row runs ahead of the table index: row 0 holds the heading, and each timer takes a
    // second row for its period. "on timer" (index 5) lies in grid row 6 with its period in 7, so
    // "on timer 2" (index 6) lies in row 8.
    int row = 1;
    for (int i = 0; i < kRows; i++) {
        const Row& r = Rows()[static_cast<size_t>(i)];
        edits[i] = Edit(this, r.edit);
        pickers[i] = Button(this, r.picker, "...");
        editors[i] = Button(this, r.editor, "");
        editors[i]->setIcon(editIcon);
        editors[i]->setToolTip("Edit");
        grid->addWidget(Label(this, r.caption, edits[i]), row, 0);
        grid->addWidget(edits[i], row, 1);
        grid->addWidget(pickers[i], row, 2);
        grid->addWidget(editors[i], row++, 3);
        // The lambdas capture the button itself, not the loop index; the handlers find the row
        // again with rowOf.
        QPushButton* picker = pickers[i];
        QPushButton* editor = editors[i];
        connect(picker, &QPushButton::clicked, this,
                [this, picker] { btnSelectedScriptClick(picker); });
        connect(editor, &QPushButton::clicked, this,
                [this, editor] { btnSelectedScriptEditClick(editor); });
        // The timer rows have their periods below them.
        QLineEdit** periodEdit = nullptr;
        const char* periodName = nullptr;
        // The timer rows are recognised by the setting they point to, not by position, so
        // reordering the table keeps each period below its own script.
        if (r.setting == &S_::OnTimer) {
            periodEdit = &edScriptTimer;
            periodName = "edScriptTimer";
        } else if (r.setting == &S_::OnTimer2) {
            periodEdit = &edScriptTimer2;
            periodName = "edScriptTimer2";
        }
        if (periodEdit) {
            *periodEdit = Edit(this, periodName);
            auto* line = new QHBoxLayout;
            line->addWidget(Label(this, "Period", *periodEdit));
            line->addWidget(*periodEdit);
            line->addWidget(Label(this, "ms", *periodEdit));
            line->addStretch(1);
            grid->addLayout(line, row++, 1);
        }
    }
    grid->setColumnStretch(1, 1);
    // After the loop row is 17 (1 + 14 scripts + 2 periods), an empty row that takes the spare
    // height and keeps the others together at the top.
    grid->setRowStretch(row, 1);
}

void ScriptsPage::Fill(Settings& cfg)
{
    for (int i = 0; i < kRows; i++)
        edits[i]->setText(FromText(cfg.Scripts.*(Rows()[static_cast<size_t>(i)].setting)));
    edScriptTimer->setText(FromInt(cfg.Scripts.Timer));
    edScriptTimer2->setText(FromInt(cfg.Scripts.Timer2));
}

bool ScriptsPage::ReadBack(Settings& cfg)
{
    for (int i = 0; i < kRows; i++)
        cfg.Scripts.*(Rows()[static_cast<size_t>(i)].setting) = ToText(edits[i]->text());
    // A period that cannot be used is replaced by period() instead of being refused, so reading
    // back succeeds in every case.
    cfg.Scripts.Timer = period(edScriptTimer);
    cfg.Scripts.Timer2 = period(edScriptTimer2);
    return true;
}

// Finds a button by its address. The caller passes the array of the button's own kind, pickers or
// editors; an object found in neither place of that array gives -1, on which both handlers return
// without doing anything.
int ScriptsPage::rowOf(QObject* sender, const std::array<QPushButton*, kRows>& buttons) const
{
    for (int i = 0; i < kRows; i++)
        if (buttons[i] == sender)
            return i;
    return -1;
}

void ScriptsPage::btnSelectedScriptClick(QObject* sender)
{
    const int row = rowOf(sender, pickers);
    if (row < 0)
        return;
    QLineEdit* edit = edits[row];
    const AnsiString folder = ScriptsFolder();
    // The folder is made first, so the dialog has an existing place to start in even when no
    // script was ever created.
    QDir().mkpath(FromText(folder));
    FileDialogRequest request;
    request.parent = window();
    request.filter = "Lua files (*.lua)|*.lua|All files|*.*";
    request.initialDir = folder;
    const AnsiString current = folder + "/" + ToText(edit->text());
    // The current script is preselected only when it exists as a file. The test for an empty edit
    // comes first because the path would then be just the folder with a "/" behind it.
    if (!edit->text().isEmpty() && QFileInfo(FromText(current)).isFile())
        request.fileName = current;
    std::string chosen;
    if (!Dialogs::Get().OpenFile(request, chosen))
        return;
    // The dialog lets the user wander to any folder, but only the file name is kept. A file from
    // elsewhere is therefore refused, as its bare name would point to a different place.
    if (!FileIsInFolder(chosen, folder)) {
        WarnInWindow(this, kScriptRefused);
        return;
    }
    edit->setText(FromText(std::filesystem::path(chosen).filename().string()));
}

void ScriptsPage::btnSelectedScriptEditClick(QObject* sender)
{
    const int row = rowOf(sender, editors);
    if (row < 0)
        return;
    QLineEdit* edit = edits[row];
    const QString folder = FromText(ScriptsFolder());
    QDir().mkpath(folder);
    QString name = edit->text();
    if (name.isEmpty()) {
        // The name is the row's prefix, the local date and time down to the millisecond, and
        // ".lua", so repeated clicks on emptied edits give distinct names.
        name = QString::fromUtf8(Rows()[static_cast<size_t>(row)].prefix) + "_" +
               QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss_zzz") + ".lua";
        // The edit shows the new name before the file exists, and keeps it if creating the file
        // fails below.
        edit->setText(name);
    }
    // Only a bare name: "../x" or "/x" would create and open a file
    // outside the scripts folder.
    if (!IsBareFileName(ToText(name))) {
        WarnInWindow(this, kScriptNotCreated);
        return;
    }
    const QString path = folder + "/" + name;
    const QFileInfo info(path);
    // A folder of that name can neither be created as a script nor opened.
    if (info.exists() && !info.isFile()) {
        WarnInWindow(this, kScriptNotCreated);
        return;
    }
    if (!info.exists()) {
        QFile file(path);
        // NewOnly makes the open fail if a file of that name has appeared since the check above,
        // so an existing script is not emptied. Nothing is written: a new script starts with zero
        // bytes.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            WarnInWindow(this, kScriptNotCreated);
            return;
        }
        file.close();
    }
    openScriptWindow(ToText(path));
}

void ScriptsPage::openScriptWindow(const AnsiString& path)
{
    // The windows present before the call are noted, so that the new one can be told apart
    // afterwards by comparing the lists.
    const QWidgetList before = QApplication::topLevelWidgets();
    if (!OpenInScriptWindow(path))
        return;
    // The settings window is modal: Qt takes no input in any other window
    // unless it belongs to the modal one. The new script window is made
    // transient for this window (not its child), so it takes input while
    // the settings stay open and outlives them.
    QWindow* modal = window()->windowHandle();
    if (!modal)
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (before.contains(w) || w == window() || !w->isWindow())
            continue;
        // A widget may not have its native window yet, and the transient parent can only be set on
        // that. Asking for winId() creates it.
        if (!w->windowHandle())
            w->winId();
        // A window that already has a transient parent keeps it.
        if (w->windowHandle() && !w->windowHandle()->transientParent())
            w->windowHandle()->setTransientParent(modal);
    }
}
