#pragma once

#include "settings_ui/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Logging": the log file, its size limit and rotation, SIP and audio
// buffer logging, and the log window's line count and font.
class LoggingPage : public SettingsPage
{
  public:
    explicit LoggingPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // The font dialog on the working copy's font: a chosen font goes
    // straight into the copy (and so reaches the settings only with Apply).
    void btnLoggingConsoleFontSelectClick();
    // The sample shows the working copy's font.
    void UpdateLoggingConsoleFontSample();

    QCheckBox* chbLogToFile = nullptr;
    QCheckBox* chbLogFlush = nullptr;
    QComboBox* cbLogMaxFileSize = nullptr;
    QComboBox* cbLogRotate = nullptr;
    QCheckBox* chbLogMessages = nullptr;
    QCheckBox* chbLogAubuf = nullptr;
    QComboBox* cmbMaxUiLogLines = nullptr;
    QLineEdit* edLoggingConsoleFont = nullptr;
    QPushButton* btnLoggingConsoleFontSelect = nullptr;

  private:
    Settings* cfg = nullptr;
};
