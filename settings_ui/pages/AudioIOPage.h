#pragma once

#include "settings_ui/SettingsPage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Audio I/O": the sound module and device of capture, playback, alert
// tones, ringing and paging output, the capture path's WAVE file and the
// PortAudio latencies. The window refreshes the device lists before it
// fills the page.
class AudioIOPage : public SettingsPage
{
  public:
    explicit AudioIOPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // The input field's controls for the module chosen in cbSoundInputMod.
    void cbSoundInputModChange();
    // The same for one output field: its list, label, module index and the
    // working copy's device of that field.
    void OutputModuleChanged(QComboBox* devices, QLabel* label, int moduleIndex,
                             const char* storedDevice);
    // Picks the capture WAVE file from the profile directory.
    void btnSelectWaveFileClick();

    QComboBox* cbSoundInputMod = nullptr;
    QComboBox* cbSoundInputDev = nullptr;
    QLabel* lblSoundInputDevice = nullptr;
    QLineEdit* edSoundInputWave = nullptr;
    QPushButton* btnSelectWaveFile = nullptr;
    QComboBox* cbSoundOutputMod = nullptr;
    QComboBox* cbSoundOutputDev = nullptr;
    QLabel* lblSoundOutputDev = nullptr;
    QComboBox* cbSoundAlertOutputMod = nullptr;
    QComboBox* cbSoundAlertOutputDev = nullptr;
    QLabel* lblSoundAlertOutputDev = nullptr;
    QComboBox* cbSoundRingOutputMod = nullptr;
    QComboBox* cbSoundRingOutputDev = nullptr;
    QLabel* lblSoundRingOutputDev = nullptr;
    QComboBox* cbSoundOutputIntercomMod = nullptr;
    QComboBox* cbSoundOutputIntercomDev = nullptr;
    QLabel* lblSoundOutputIntercomDev = nullptr;
    QLineEdit* edPortaudioInSuggestedLatency = nullptr;
    QLineEdit* edPortaudioOutSuggestedLatency = nullptr;

  private:
    Settings* cfg = nullptr;
};
