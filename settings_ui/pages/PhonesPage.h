#pragma once

#include "settings_ui/SettingsPage.h"

class TfrmPhones;

// "Phones (plugins)": the plugin list panel on the working copy's list.
class PhonesPage : public SettingsPage
{
  public:
    explicit PhonesPage(QWidget* parent = nullptr);

    // Binds the panel to the copy's list, which it edits in place.
    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    TfrmPhones* frmPhones = nullptr;
};
