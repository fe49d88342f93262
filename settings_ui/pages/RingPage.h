#pragma once

#include "settings_ui/SettingsPage.h"
#include "settings_ui/pages/PageLayout.h"

#include <array>

class QLineEdit;
class QPushButton;

// "Ring": ring tones by Alert-Info. Every file is a WAVE file of the
// profile directory itself, stored by its bare name.
class RingPage : public SettingsPage
{
  public:
    explicit RingPage(QWidget* parent = nullptr);
    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // Edit 0 is the default ring, edit n the ring of Bellcore-drn.
    std::array<QLineEdit*, 9> edits{};
    std::array<QPushButton*, 9> buttons{};

  private:
    void btnRingSelectClick(int which);
    std::string& Field(Settings& cfg, int which) const;

    FieldBindings fields;
    Settings* cfg = nullptr;
};
