/*
 * Wraps a JSON editor in a dialog and passes its text to a callback that the owner supplies. Text
 * is typed or comes from a dropped file, which replaces what the editor held. Apply trims the text
 * and calls onUpdateSettings, and a nonzero result turns into a warning box. Neither outcome
 * closes the dialog, so a rejected text can be corrected and applied again.
 */
#include "settings_ui/FormSettingsPatch.h"

#include "config/TextLines.h"
#include "config/Utils.h"
#include "editor/FileDrop.h"
#include "editor/FormTextEditor.h"
#include "editor/ScEdit.h"
#include "platform/Dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FormSlot<TfrmSettingsPatch> frmSettingsPatch;

TfrmSettingsPatch::TfrmSettingsPatch(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmSettingsPatch");
    setWindowTitle("Patch/update settings");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    auto* top = new QVBoxLayout(pnlTop);
    top->setContentsMargins(8, 4, 8, 4);
    lblInfo = new QLabel(
        "Update settings with JSON - text may contain only selected configuration elements.",
        pnlTop);
    lblInfo->setObjectName("lblInfo");
    lblInfo2 = new QLabel("File with JSON \"patch\" may be dropped into this window.", pnlTop);
    lblInfo2->setObjectName("lblInfo2");
    for (QLabel* label : {lblInfo, lblInfo2}) {
        label->setTextFormat(Qt::PlainText);
        // The window opens narrower than the first line with larger fonts.
        label->setWordWrap(true);
        top->addWidget(label);
    }
    layout->addWidget(pnlTop);

    editor = new TfrmTextEditor(this);
    editor->SetSyntax(TScEdit::SyntaxJson);
    layout->addWidget(editor, 1);

    auto* pnlBottom = new QWidget(this);
    pnlBottom->setObjectName("pnlBottom");
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(8, 4, 8, 4);
    bottom->addStretch(1);
    btnApply = new QPushButton("Apply", pnlBottom);
    btnApply->setObjectName("btnApply");
    // Enter belongs to the editor; Apply is pressed only by itself.
    btnApply->setAutoDefault(false);
    bottom->addWidget(btnApply);
    layout->addWidget(pnlBottom);
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });

    resize(422, 282);
    // The minimum width is above the 422 just requested, so Qt widens the window to 430 here,
    // while the height stays at 282.
    setMinimumSize(430, 250);

    auto* drops = new FileDropFilter(
        this, [this](const std::vector<std::string>& paths) { FilesDropped(paths); });
    drops->Watch(this);
    // The viewport covers the text area and gets the drag events there first, so it is watched in
    // addition to the window.
    drops->Watch(editor->Edit()->viewport());
    // The window sees Escape before the editor, which would take it.
    editor->Edit()->installEventFilter(this);
}

// Runs for the editor's events because the constructor installs the dialog as its filter.
// Returning true consumes Escape, so the editor never gets it; other events take the normal path.
bool TfrmSettingsPatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSettingsPatch::showBox(const char* text)
{
    Dialogs::Get().MessageBox(this, text, windowTitle().toStdString(), Dialogs::Buttons::Ok,
                              Dialogs::Icon::Warning);
}

// Does nothing while no callback is set, or when the text is blank after trimming, so an empty
// patch is never sent and gives no message.
void TfrmSettingsPatch::btnApplyClick()
{
    if (!onUpdateSettings)
        return;
    const AnsiString text = Trim(editor->GetText());
    if (text.empty())
        return;
    if (onUpdateSettings(text) != 0)
        showBox("Failed to update settings (invalid JSON?)");
}

// Only the first path is used when several files are dropped. A failed load empties the editor, so
// that earlier text is not taken for the content of the dropped file.
void TfrmSettingsPatch::FilesDropped(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    std::string text;
    if (LoadTextLines(paths.front(), text) != 0) {
        showBox("Failed to load text from file");
        editor->SetText("");
        return;
    }
    editor->SetText(text);
}
