/*
 * Holds one public pointer per history flag, null until the constructor sets it; the boxes are
 * children of the page and go with it, so no destructor is needed.
 */
#pragma once

#include "settings_ui/SettingsPage.h"

class QCheckBox;

// "History": how the call history is stored and shown.
class HistoryPage : public SettingsPage
{
  public:
    explicit HistoryPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    QCheckBox* chbHistoryNoStoreToFile = nullptr;
    QCheckBox* chbHistoryUsePaiForDisplayIfAvailable = nullptr;
    QCheckBox* chbHistoryUsePaiForDialIfAvailable = nullptr;
    QCheckBox* chbHistoryShowHint = nullptr;
    QCheckBox* chbHistoryShowCodecNameInHint = nullptr;
    QCheckBox* chbHistoryFormatCallDurationAsHourMinSec = nullptr;
};
