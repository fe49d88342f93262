#pragma once

#include "settings_ui/SettingsPage.h"

class TfrmHotkeys;

// "Hotkeys": the hot-key panel on the working copy's hot-key list.
class HotkeysPage : public SettingsPage
{
  public:
    explicit HotkeysPage(QWidget* parent = nullptr);

    // Binds the panel to the copy's list, which it edits in place.
    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    TfrmHotkeys* frmHotkeys = nullptr;
};
