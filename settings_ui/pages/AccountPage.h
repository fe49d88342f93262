#pragma once

#include "settings_ui/SettingsPage.h"

#include <vector>

class QCheckBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TfrmAccount;

// "SIP account": one account panel per account of the working copy, built
// afresh at every show and deleted when the window closes. The panels write
// straight into their accounts, so read-back has nothing to do for them.
class AccountPage : public SettingsPage
{
  public:
    explicit AccountPage(QWidget* parent = nullptr);
    ~AccountPage() override;
    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;
    void Closed() override;

    // Appends a default account to the working copy and a panel for it,
    // which takes the focus. (The button stays hidden: the program uses one
    // account.)
    void btnAddAccountClick();

    const std::vector<TfrmAccount*>& Panels() const { return frmAccounts; }

    QScrollArea* scrbAccounts = nullptr;
    QCheckBox* chbShowSettingsIfAnyAccountSettingsIsHidden = nullptr;
    QPushButton* btnAddAccount = nullptr;

  private:
    TfrmAccount* AddPanel(int index);

    Settings* cfg = nullptr;
    QVBoxLayout* stack = nullptr;
    std::vector<TfrmAccount*> frmAccounts;
};
