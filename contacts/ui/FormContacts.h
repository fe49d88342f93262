#pragma once

#include "contacts/Contacts.h"
#include "platform/AnsiString.h"

#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QTableView;
class ContactsModel;

// The phone book page of the main window: the contacts' descriptions,
// narrowed by a filter, with calls, messages and the editor on the selected
// contact. It follows the store and rebuilds its rows on every change.
class TfrmContacts : public QWidget
{
  public:
    using CallClosure = std::function<void(const AnsiString& uri)>;
    using MessageClosure = std::function<void(const AnsiString& uri)>;

    struct FilteredEntry
    {
        int index = 0;         // position in Contacts::entries at the rebuild
        Contacts::Entry entry; // a copy, shown until the next rebuild
    };

    TfrmContacts(QWidget* parent, CallClosure onCall, Contacts& contacts);
    ~TfrmContacts() override;

    // Opens the message window for a number, keeping its draft.
    MessageClosure onMessage;

    void ScaleColumnWidths(int percent);
    void SetFilterUsingNote(bool on) { filterUsingNote_ = on; }
    void SetStoreNoteInSeparateFile(bool on) { storeNoteInSeparateFile_ = on; }

    void FilterContacts();

    const std::vector<FilteredEntry>& Rows() const { return filtered_; }

    // Fills the menu for the row selected now, as it is before it opens.
    void popupContactListPopup();
    void miAddClick();
    void miEditClick();
    void miDeleteClick();

    // Controls, by their names.
    QTableView* lvContacts = nullptr;
    QLineEdit* edFilter = nullptr;
    QMenu* popupContactList = nullptr;
    QMenu* miCall = nullptr;
    QMenu* miMessage = nullptr;
    QAction* miAdd = nullptr;
    QAction* miEdit = nullptr;
    QAction* miDelete = nullptr;

  private:
    void buildControls();
    // The selected row; nullptr when none.
    const FilteredEntry* SelectedRow() const;
    // After a change: watchers told, the file written; sorted unless deleting.
    void StoreChanged(bool sort);

    Contacts& contacts_;
    CallClosure onCall_;
    std::vector<FilteredEntry> filtered_;
    ContactsModel* model_ = nullptr;
    bool filterUsingNote_ = false;
    bool storeNoteInSeparateFile_ = false;
};
