#pragma once

#include <QWidget>

#include "contacts/Contacts.h"
#include "platform/AnsiString.h"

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

    // Shows entry (never nullptr). The note shown before is kept first, as
    // closing would keep it: into the old entry, or into its file.
    void SetData(Contacts::Entry* entry, bool noteInSeparateFile);
    // True when the contacts file has to be written for the notes: the shown
    // entry's note differs from the note loaded, or an edit was kept into an
    // entry since the last SetData.
    bool IsNoteChanged() const;
    // Forgets the shown entry (the store changed); nothing is kept after.
    void ClearData();
    void AppendNoteText(const AnsiString& text);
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
    // Keeps the shown text: into the entry's note, or in separate-file mode
    // into its file when it was edited (with the messages of a failure).
    void KeepShownNote();
    void Warn(const char* text);

    Contacts::Entry* entry_ = nullptr;
    AnsiString loadedNote_;
    bool noteInSeparateFile_ = false;
    // An edit went into an entry's note since the last SetData and waits
    // for the contacts file to be written.
    bool unwrittenEdit_ = false;
};

extern TfrmContactPopup* frmContactPopup;
