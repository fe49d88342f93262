#include "contacts/ui/FormContactPopup.h"

#include "contacts/ui/LinkTextEdit.h"
#include "contacts/ui/NoteFile.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QVBoxLayout>

FormSlot<TfrmContactPopup> frmContactPopup;

TfrmContactPopup::TfrmContactPopup(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName("frmContactPopup");
    setWindowTitle("Contact");
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    note = new LinkTextEdit(this);
    note->setObjectName("note");
    layout->addWidget(note);
    PopupMenu = new QMenu(this);
    miRevertChanges = PopupMenu->addAction("Revert changes");
    note->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(note, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(note->viewport()->mapToGlobal(pos)); });
    connect(miRevertChanges, &QAction::triggered, this, [this] { miRevertChangesClick(); });
    resize(392, 113);
}

void TfrmContactPopup::Warn(const char* text)
{
    Dialogs::Get().MessageBox(this, text, windowTitle().toStdString(), Dialogs::Buttons::Ok,
                              Dialogs::Icon::Warning);
}

void TfrmContactPopup::KeepIntoEntry()
{
    const AnsiString text = note->toPlainText().toStdString();
    if (entry_->note != text) {
        entry_->note = text;
        unwrittenEdit_ = true;
    }
}

void TfrmContactPopup::KeepShownNote()
{
    if (!entry_)
        return;
    if (!noteInSeparateFile_) {
        KeepIntoEntry();
        return;
    }
    const AnsiString text = note->toPlainText().toStdString();
    if (text == loadedNote_)
        return;
    if (entry_->file.empty())
        Warn("File for the note must be selected");
    else if (!SaveNoteFile(entry_->file, text))
        Warn("Could not save note to selected file");
}

void TfrmContactPopup::SetData(Contacts::Entry* entry, bool noteInSeparateFile)
{
    // The caller wrote the contacts file just before when IsNoteChanged
    // asked for it; what is kept now waits for the next write.
    unwrittenEdit_ = false;
    noteInSeparateFile_ = noteInSeparateFile;
    // An edit made while the window stayed open goes into the shown entry's
    // note in either mode; only a close writes a note file.
    if (isVisible() && entry_)
        KeepIntoEntry();
    // The same contact again: its kept edit is the text loaded below as
    // well, and reaches the file with the next write of the contacts.
    if (entry == entry_)
        unwrittenEdit_ = false;
    entry_ = entry;
    setWindowTitle(QString::fromStdString(entry->description + ", " + entry->GetMainUri()));
    if (noteInSeparateFile_) {
        note->clear();
        if (!entry->file.empty() && QFileInfo::exists(QString::fromStdString(entry->file))) {
            std::string text;
            if (LoadNoteFile(entry->file, text))
                note->setPlainText(QString::fromStdString(text));
            else
                Warn("Could not load note from file associated with contact");
        }
    } else {
        note->setPlainText(QString::fromStdString(entry->note));
    }
    note->moveCursor(QTextCursor::End);
    note->ensureCursorVisible();
    loadedNote_ = note->toPlainText().toStdString();
    closedText_ = loadedNote_;
}

bool TfrmContactPopup::IsNoteChanged() const
{
    if (!entry_)
        return false;
    return unwrittenEdit_ || entry_->note != loadedNote_;
}

void TfrmContactPopup::ClearData()
{
    entry_ = nullptr;
    unwrittenEdit_ = false;
}

void TfrmContactPopup::AppendNoteText(const AnsiString& text)
{
    note->SetTextCaretAtEnd(note->toPlainText() + QString::fromStdString(text));
}

void TfrmContactPopup::miRevertChangesClick()
{
    note->setPlainText(QString::fromStdString(loadedNote_));
}

void TfrmContactPopup::KeepOnClose()
{
    // A window already hidden kept its note when it was closed; what a
    // script appended since is kept like typed text, but an unchanged text
    // is not saved or warned about again.
    const AnsiString text = note->toPlainText().toStdString();
    if (isVisible() || text != closedText_)
        KeepShownNote();
    closedText_ = text;
}

void TfrmContactPopup::CloseKeepingText()
{
    // Qt sends no close event to a window already hidden.
    if (isHidden())
        KeepOnClose();
    close();
}

void TfrmContactPopup::closeEvent(QCloseEvent* event)
{
    KeepOnClose();
    QWidget::closeEvent(event);
}
