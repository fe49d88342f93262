#pragma once

#include "settings_ui/SettingsPage.h"

class TfrmUaConfOpus;

// "Opus", under "Codecs": the Opus options panel on the working copy.
class OpusPage : public SettingsPage
{
  public:
    explicit OpusPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    TfrmUaConfOpus* frmUaConfOpus = nullptr;
};
