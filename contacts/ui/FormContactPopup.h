#pragma once

#include "contacts/Contacts.h"
#include "platform/AnsiString.h"
#include "platform/qt/FormSlot.h"

#include <QWidget>

class QAction;
class QMenu;
class LinkTextEdit;

// The small window with the note of the contact of the current call. The
// note lives in the entry or, in separate-file mode, in the entry's file.
// The main window writes the contacts file when IsNoteChanged says so.
class TfrmContactPopup : public QWidget
{
  public:
    explicit TfrmContactPopup(QWidget* parent = nullptr);

    // Shows entry (never nullptr). The text shown before is kept first into
    // the old entry's note, in either mode (a note file is written only by
    // a close).
    void SetData(Contacts::Entry* entry, bool noteInSeparateFile);
    // True when the contacts file has to be written for the notes: the shown
    // entry's note differs from the note loaded, or an edit was kept into
    // another entry since the last SetData.
    bool IsNoteChanged() const;
    // Forgets the shown entry (the store changed); nothing is kept after.
    void ClearData();
    void AppendNoteText(const AnsiString& text);
    // Closes the window as close() does, and keeps the text also when the
    // window is already hidden (close() then sends no close event), so that
    // what a script appended since the last close is not lost.
    void CloseKeepingText();
    void miRevertChangesClick();

    const Contacts::Entry* Entry() const { return entry_; }
    const AnsiString& LoadedNote() const { return loadedNote_; }

    // Controls, by their names.
    LinkTextEdit* note = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* miRevertChanges = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Keeps the shown text as a close does: into the entry's note, or in
    // separate-file mode into its file when it was edited (with the
    // messages of a failure).
    void KeepShownNote();
    // Stores the shown text into the shown entry's note.
    void KeepIntoEntry();
    // The keeping of a close, for the visible and the hidden window.
    void KeepOnClose();
    void Warn(const char* text);

    Contacts::Entry* entry_ = nullptr;
    AnsiString loadedNote_;
    bool noteInSeparateFile_ = false;
    // An edit went into an entry's note since the last SetData and waits
    // for the contacts file to be written.
    bool unwrittenEdit_ = false;
    // The text at the last close (or as loaded): a close of the hidden
    // window keeps only a text changed since.
    AnsiString closedText_;
};

extern FormSlot<TfrmContactPopup> frmContactPopup;
