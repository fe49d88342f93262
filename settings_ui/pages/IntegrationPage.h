#pragma once

#include "settings_ui/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Integration": command-line and browser integration, and the button that
// registers the program for a URL protocol.
class IntegrationPage : public SettingsPage
{
  public:
    explicit IntegrationPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // Registers the protocol named in the edit (not the stored one) at
    // once, whatever becomes of the window's edits.
    void btnCreateIntegrationProtocolClick();

    QLineEdit* edProtocolName = nullptr;
    QPushButton* btnCreateIntegrationProtocol = nullptr;
    QCheckBox* chAddFilterWMCopyData = nullptr;
    QCheckBox* chbDoNotUseSipPrefixForDirectIpCalls = nullptr;
    QCheckBox* chbDoNotPassParametersToPreviousInstance = nullptr;
    QComboBox* cbSipAccessUrlMode = nullptr;
};
