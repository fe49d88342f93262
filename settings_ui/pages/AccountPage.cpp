/*
 * Shows one panel per account of the working copy in a scrollable column. Fill keeps a pointer to
 * the settings and builds the panels, each holding the address of its account record inside the
 * vector. Panel i belongs to record i, and whatever moves the records must rebind the panels.
 * Closed deletes the panels and runs on refill, window close and destruction.
 */
#include "settings_ui/pages/AccountPage.h"

#include "config/Settings.h"
#include "settings_ui/FormAccount.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

AccountPage::AccountPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsAccount");
    scrbAccounts = new QScrollArea(this);
    scrbAccounts->setObjectName("scrbAccounts");
    scrbAccounts->setWidgetResizable(true);
    auto* inner = new QWidget;
    stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    // The stretch stays the last item and pushes the panels to the top; AddPanel relies on it
    // being there.
    stack->addStretch(1);
    scrbAccounts->setWidget(inner);

    chbShowSettingsIfAnyAccountSettingsIsHidden =
        new QCheckBox("Show settings on startup if any account setting is hidden", this);
    chbShowSettingsIfAnyAccountSettingsIsHidden->setObjectName(
        "chbShowSettingsIfAnyAccountSettingsIsHidden");
    btnAddAccount = new QPushButton("Add new", this);
    btnAddAccount->setObjectName("btnAddAccount");
    btnAddAccount->setVisible(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chbShowSettingsIfAnyAccountSettingsIsHidden, 1);
    bottom->addWidget(btnAddAccount);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scrbAccounts, 1);
    column->addLayout(bottom);

    connect(btnAddAccount, &QPushButton::clicked, this, [this] { btnAddAccountClick(); });
}

AccountPage::~AccountPage()
{
    // Inside a destructor the call resolves to this class's own Closed. The panels go while their
    // scroll area still exists, since Qt deletes child widgets after this body.
    Closed();
}

TfrmAccount* AccountPage::AddPanel(int index)
{
    auto* panel = new TfrmAccount(scrbAccounts->widget(), index, &cfg->uaConf.accounts[index]);
    // Below the panels before it, above the stretch.
    stack->insertWidget(stack->count() - 1, panel);
    panel->show();
    frmAccounts.push_back(panel);
    return panel;
}

void AccountPage::Fill(Settings& s)
{
    // Without this a second Fill would add new panels below the old ones, which still point at
    // earlier records.
    Closed();
    cfg = &s;
    for (size_t i = 0; i < s.uaConf.accounts.size(); ++i)
        AddPanel(static_cast<int>(i));
    chbShowSettingsIfAnyAccountSettingsIsHidden->setChecked(
        s.frmMain.ShowSettingsIfAccountSettingIsHidden);
}

bool AccountPage::ReadBack(Settings& s)
{
    s.frmMain.ShowSettingsIfAccountSettingIsHidden =
        chbShowSettingsIfAnyAccountSettingsIsHidden->isChecked();
    return true;
}

void AccountPage::btnAddAccountClick()
{
    // There is no working copy to add to before the first Fill.
    if (!cfg)
        return;
    std::vector<UaConf::Account>& accounts = cfg->uaConf.accounts;
    accounts.emplace_back();
    // Growing the list may have moved every record.
    for (size_t i = 0; i < frmAccounts.size(); ++i)
        frmAccounts[i]->Rebind(&accounts[i]);
    AddPanel(static_cast<int>(accounts.size() - 1))->edRegServer->setFocus();
}

void AccountPage::Closed()
{
    // Deleting a widget also takes it out of its parent and layout, so only the list of pointers
    // is left to clear.
    for (TfrmAccount* panel : frmAccounts)
        delete panel;
    frmAccounts.clear();
}
