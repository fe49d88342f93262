#pragma once

#include "contacts/Contacts.h"
#include "platform/qt/FormSlot.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;
class LinkTextEdit;

// The modal "Add/edit contact" dialog. It changes the entry it is given in
// place; sorting, telling the store's watchers and writing the file are the
// caller's when `confirmed` is set after Start returns.
class TfrmContactEditor : public QDialog
{
  public:
    explicit TfrmContactEditor(QWidget* parent = nullptr);

    // Edits entry modally. When the entry lives in a store, pass the store:
    // a change of the store while the dialog is open (the file watch, a
    // script reading the file again) may replace the entry, so the dialog
    // then closes unconfirmed and never touches it again; and numbers an
    // Apply changed are found by the store's look-ups even when the Apply
    // then stops on the note and the user cancels.
    void Start(Contacts::Entry& entry, bool noteInSeparateFile, Contacts* store);
    // Start without waiting: fills the dialog and opens it window-modal.
    void Open(Contacts::Entry& entry, bool noteInSeparateFile, Contacts* store);

    bool confirmed = false;

    void done(int result) override;

    void btnApplyClick();
    void btnFileSelectClick();
    void btnFileOpenClick();

    // Controls, by their names.
    QLineEdit* edDescription = nullptr;
    QLineEdit* edCompany = nullptr;
    QLineEdit* edNumber1 = nullptr;
    QLineEdit* edNumber2 = nullptr;
    QLineEdit* edNumber3 = nullptr;
    LinkTextEdit* memoNote = nullptr;
    QLineEdit* edFile = nullptr;
    QToolButton* btnFileSelect = nullptr;
    QToolButton* btnFileOpen = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

  private:
    void buildControls();
    void Fill(Contacts::Entry& entry, bool noteInSeparateFile, Contacts* store);
    void Unwatch();
    // The store changed under the open dialog.
    void StoreChanged();

    Contacts::Entry* entry_ = nullptr;
    Contacts* store_ = nullptr;
    QMetaObject::Connection storeWatch_;
    bool noteInSeparateFile_ = false;
    bool noteChanged_ = false;
};

extern FormSlot<TfrmContactEditor> frmContactEditor;
