#pragma once

#include "settings_ui/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Contacts": the phone-book file and its watch, the note pop-up, files
// opened with a contact, and the HTTP query.
class ContactsPage : public SettingsPage
{
  public:
    explicit ContactsPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // Any JSON file of any folder, stored with its full path.
    void btnSelectContactsFileClick();

    QLineEdit* edContactsFile = nullptr;
    QPushButton* btnSelectContactsFile = nullptr;
    QCheckBox* chbContactsCheckIfFileUpdated = nullptr;
    QLineEdit* edContactsCheckIfFileUpdated = nullptr;
    QCheckBox* chbContactPopupShowOnIncoming = nullptr;
    QCheckBox* chbContactPopupShowOnOutgoing = nullptr;
    QCheckBox* chbContactOpenFileOnIncoming = nullptr;
    QCheckBox* chbContactOpenFileOnOutgoing = nullptr;
    QLineEdit* edContactHttpQuery = nullptr;
    QComboBox* cbHttpQueryOpenMode = nullptr;
    QCheckBox* chbContactFilterUsingNote = nullptr;
    QCheckBox* chbContactStoreNoteInSeparateFile = nullptr;
};
