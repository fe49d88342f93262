#pragma once

#include "config/UaConf.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The panel that edits one SIP account of the settings window's working
// copy. It has no Apply of its own: every change of a control is written
// at once into the account it was given. Building the panel fills it, and
// filling an edit or a check box runs its handler as a user's change would,
// so the record takes back what is shown (a stored ptime of 0 becomes 20);
// selecting a combo item from the record runs no handler (a DTMF method of
// 5 stays 5 until the user picks one). A field whose hide flag is set is not
// shown (its edit stays empty) and not written to the settings file.
class TfrmAccount : public QWidget
{
  public:
    // `account` must stay where it is while the panel uses it (Rebind when
    // the list it lies in moves).
    TfrmAccount(QWidget* parent, int index, UaConf::Account* account);

    void Rebind(UaConf::Account* account) { acc = account; }
    UaConf::Account* Account() const { return acc; }

    QGroupBox* gbAccount = nullptr; // not shown; its caption names the account
    QLineEdit* edRegServer = nullptr;
    QComboBox* cbTransport = nullptr;
    QLineEdit* edUser = nullptr;
    QLineEdit* edPassword = nullptr;
    QLineEdit* edExpires = nullptr;
    QLabel* lblExpiresHint = nullptr; // "0 = no registration", bold while expiry is 0
    QLineEdit* edDisplayName = nullptr;
    QLineEdit* edAuthUser = nullptr;
    QLineEdit* edCuser = nullptr;
    QLineEdit* edStunServer = nullptr;
    QLineEdit* edOutbound1 = nullptr;
    QComboBox* cbDtmfTxFormat = nullptr;
    QCheckBox* chbAnswerAny = nullptr;
    QLineEdit* edPtime = nullptr;
    QCheckBox* chbHideRegServer = nullptr;
    QCheckBox* chbHideUser = nullptr;
    QCheckBox* chbHidePassword = nullptr;
    QCheckBox* chbHideDisplayName = nullptr;
    QCheckBox* chbHideAuthUser = nullptr;
    QCheckBox* chbHideCuser = nullptr;

  private:
    void BuildControls();
    void ConnectHandlers();
    void FillFromRecord(int index);
    void UpdateExpiresHint();

    UaConf::Account* acc;
};
