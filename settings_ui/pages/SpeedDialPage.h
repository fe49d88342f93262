#pragma once

#include "settings_ui/SettingsPage.h"
#include "settings_ui/pages/PageLayout.h"

class QComboBox;
class QTableWidget;

// "Speed Dial": the programmable-button panels of the main window.
class SpeedDialPage : public SettingsPage
{
  public:
    explicit SpeedDialPage(QWidget* parent = nullptr);
    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    QComboBox* cbSpeedDialSize = nullptr;
    // Keys "1" to "12" in the first column, widths in the second.
    QTableWidget* vleSpeedDialColWidths = nullptr;

  private:
    FieldBindings checks;
};
