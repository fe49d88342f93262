#pragma once

#include "settings_ui/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// "Audio Processing": echo canceller, the preprocessor of transmitted audio
// and the gain control of received audio.
class AudioProcessingPage : public SettingsPage
{
  public:
    explicit AudioProcessingPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // The preprocessor's own switches are enabled only while it is.
    void UpdateAudioPreprocessingTxControls();

    QComboBox* cbAec = nullptr;
    QLineEdit* edWebRtcAecMsInSndCardBuf = nullptr;
    QLineEdit* edWebRtcAecSkew = nullptr;
    QCheckBox* chbAudioPreprocessingTxEnabled = nullptr;
    QCheckBox* chbAudioPreprocessingTxDenoiseEnabled = nullptr;
    QCheckBox* chbAudioPreprocessingTxAgcEnabled = nullptr;
    QLineEdit* edAudioPreprocessingTxAgcLevel = nullptr;
    QLabel* lblAudioPreprocessingTxAgcLevel = nullptr;
    QCheckBox* chbAudioPreprocessingTxVadEnabled = nullptr;
    QCheckBox* chbAudioPreprocessingTxDereverbEnabled = nullptr;
    QCheckBox* chbAudioRxAgcEnabled = nullptr;
    QLineEdit* edAudioRxAgcTarget = nullptr;
    QLineEdit* edAudioRxAgcMaxGain = nullptr;
    QLineEdit* edAudioRxAgcAttackRate = nullptr;
    QLineEdit* edAudioRxAgcReleaseRate = nullptr;
};
