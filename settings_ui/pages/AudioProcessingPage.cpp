/*
 * Builds the controls for echo cancellation, microphone preprocessing and received-audio gain, and
 * moves their values to and from cfg.uaConf. The constructor only creates and arranges the
 * widgets; they show no stored values until Fill copies the configuration into them. ReadBack
 * converts the widget contents back into the same fields, so between the two calls an edit lives
 * in its widget alone. The transmit preprocessing box also decides whether its dependent controls
 * are enabled, which is refreshed on a user's click and at the end of Fill.
 */
#include "settings_ui/pages/AudioProcessingPage.h"

#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace FieldConvert;
using namespace PageWidgets;

// Edits are created before their labels because Label takes the edit as its buddy. Qt's default
// tab order follows widget creation, so moving a creation line changes keyboard navigation even if
// the grid position stays the same.
AudioProcessingPage::AudioProcessingPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsAudioProcessing");
    auto* layout = new QVBoxLayout(this);

    auto* aec = new QGridLayout;
    // The order of entries is part of the stored format: Fill uses the numeric value of uc.aec as
    // the index, so 0 selects "none" and 2 selects "WebRTC". Inserting an entry in the middle
    // would shift the meaning of existing settings.
    cbAec = List(this, "cbAec", {"none", "Speex [not recommended]", "WebRTC"});
    aec->addWidget(Label(this, "AEC (echo cancellation)", cbAec), 0, 0);
    aec->addWidget(cbAec, 0, 1);
    layout->addLayout(aec);

    auto* webrtc = new QGroupBox("WebRTC AEC", this);
    edWebRtcAecMsInSndCardBuf = Edit(webrtc, "edWebRtcAecMsInSndCardBuf");
    edWebRtcAecSkew = Edit(webrtc, "edWebRtcAecSkew");
    auto* w = new QGridLayout(webrtc);
    w->addWidget(edWebRtcAecMsInSndCardBuf, 0, 0);
    w->addWidget(Label(webrtc, "ms in snd card buffer", edWebRtcAecMsInSndCardBuf), 0, 1);
    w->addWidget(Label(webrtc, "clock skew", edWebRtcAecSkew), 1, 1);
    w->addWidget(edWebRtcAecSkew, 1, 0);
    layout->addWidget(webrtc);

    chbAudioPreprocessingTxEnabled = WrappingCheck(this, "chbAudioPreprocessingTxEnabled",
                                                   "Enable audio preprocessing for microphone path "
                                                   "(transmitted audio) [UNSTABLE/EXPERIMENTAL]");
    chbAudioPreprocessingTxDenoiseEnabled =
        Check(this, "chbAudioPreprocessingTxDenoiseEnabled", "Enable denoise");
    chbAudioPreprocessingTxAgcEnabled =
        Check(this, "chbAudioPreprocessingTxAgcEnabled", "Enable AGC");
    edAudioPreprocessingTxAgcLevel = Edit(this, "edAudioPreprocessingTxAgcLevel");
    lblAudioPreprocessingTxAgcLevel = Label(this, "level", edAudioPreprocessingTxAgcLevel);
    lblAudioPreprocessingTxAgcLevel->setObjectName("lblAudioPreprocessingTxAgcLevel");
    chbAudioPreprocessingTxVadEnabled =
        Check(this, "chbAudioPreprocessingTxVadEnabled", "Enable VAD");
    chbAudioPreprocessingTxDereverbEnabled =
        Check(this, "chbAudioPreprocessingTxDereverbEnabled", "Enable dereverb");
    auto* pre = new QGridLayout;
    // The main box spans all four columns from column 0, while its options start in column 1. The
    // minimum width given to the empty column 0 is what indents them.
    pre->addWidget(chbAudioPreprocessingTxEnabled, 0, 0, 1, 4);
    pre->addWidget(chbAudioPreprocessingTxDenoiseEnabled, 1, 1);
    pre->addWidget(chbAudioPreprocessingTxAgcEnabled, 2, 1);
    pre->addWidget(lblAudioPreprocessingTxAgcLevel, 2, 2);
    pre->addWidget(edAudioPreprocessingTxAgcLevel, 2, 3);
    pre->addWidget(chbAudioPreprocessingTxVadEnabled, 3, 1);
    pre->addWidget(chbAudioPreprocessingTxDereverbEnabled, 4, 1);
    pre->setColumnMinimumWidth(0, 16);
    layout->addLayout(pre);

    chbAudioRxAgcEnabled =
        Check(this, "chbAudioRxAgcEnabled", "Enable AGC for RX (received audio) direction");
    edAudioRxAgcTarget = Edit(this, "edAudioRxAgcTarget");
    edAudioRxAgcMaxGain = Edit(this, "edAudioRxAgcMaxGain");
    edAudioRxAgcAttackRate = Edit(this, "edAudioRxAgcAttackRate");
    edAudioRxAgcReleaseRate = Edit(this, "edAudioRxAgcReleaseRate");
    auto* rx = new QGridLayout;
    rx->addWidget(chbAudioRxAgcEnabled, 0, 0, 1, 3);
    int row = 1;
    // The label and edit of a pair share a row because only the second addWidget advances it:
    // "target level" lands on row 1 and "release rate" on row 4, below the check box on row 0.
    for (const auto& [text, edit] :
         {std::pair{"target level", edAudioRxAgcTarget}, std::pair{"max gain", edAudioRxAgcMaxGain},
          std::pair{"attack rate", edAudioRxAgcAttackRate},
          std::pair{"release rate", edAudioRxAgcReleaseRate}}) {
        rx->addWidget(Label(this, text, edit), row, 1);
        rx->addWidget(edit, row++, 2);
    }
    rx->setColumnMinimumWidth(0, 16);
    layout->addLayout(rx);
    layout->addStretch(1);

    // clicked is emitted for user actions but not for setChecked, so Fill has to refresh the
    // dependent controls itself.
    connect(chbAudioPreprocessingTxEnabled, &QCheckBox::clicked, this,
            [this] { UpdateAudioPreprocessingTxControls(); });
}

// Reads the check box rather than the settings, so the box must already hold its new state.
// Disabling a control keeps its tick or text, and switching preprocessing back on brings the
// earlier choices back.
void AudioProcessingPage::UpdateAudioPreprocessingTxControls()
{
    const bool on = chbAudioPreprocessingTxEnabled->isChecked();
    // The element type is spelled out because the list mixes check boxes, an edit and a label,
    // from which no common pointer type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{
             chbAudioPreprocessingTxDenoiseEnabled, chbAudioPreprocessingTxAgcEnabled,
             chbAudioPreprocessingTxVadEnabled, chbAudioPreprocessingTxDereverbEnabled,
             edAudioPreprocessingTxAgcLevel, lblAudioPreprocessingTxAgcLevel})
        w->setEnabled(on);
}

void AudioProcessingPage::Fill(Settings& cfg)
{
    const UaConf& uc = cfg.uaConf;
    // A value without a matching entry leaves the box with no selection, and ReadBack then passes
    // -1 to KeepIndex.
    cbAec->setCurrentIndex(static_cast<int>(uc.aec));
    edWebRtcAecMsInSndCardBuf->setText(FromInt(uc.webrtcAec.msInSndCardBuf));
    edWebRtcAecSkew->setText(FromInt(uc.webrtcAec.skew));
    chbAudioPreprocessingTxEnabled->setChecked(uc.audioPreprocTx.enabled);
    chbAudioPreprocessingTxDenoiseEnabled->setChecked(uc.audioPreprocTx.denoiseEnabled);
    chbAudioPreprocessingTxAgcEnabled->setChecked(uc.audioPreprocTx.agcEnabled);
    edAudioPreprocessingTxAgcLevel->setText(FromInt(uc.audioPreprocTx.agcLevel));
    chbAudioPreprocessingTxVadEnabled->setChecked(uc.audioPreprocTx.vadEnabled);
    chbAudioPreprocessingTxDereverbEnabled->setChecked(uc.audioPreprocTx.dereverbEnabled);
    chbAudioRxAgcEnabled->setChecked(uc.audioAgcRx.enabled);
    edAudioRxAgcTarget->setText(FromUint(uc.audioAgcRx.target));
    edAudioRxAgcMaxGain->setText(FromDecimal(uc.audioAgcRx.maxGain));
    edAudioRxAgcAttackRate->setText(FromDecimal(uc.audioAgcRx.attackRate));
    edAudioRxAgcReleaseRate->setText(FromDecimal(uc.audioAgcRx.releaseRate));
    // Has to follow the setChecked call for the main box above, or the options would reflect its
    // previous state.
    UpdateAudioPreprocessingTxControls();
}

// Returns true whatever was entered: values are adjusted or handed to the Keep helpers, and the
// page itself refuses nothing.
bool AudioProcessingPage::ReadBack(Settings& cfg)
{
    UaConf& uc = cfg.uaConf;
    KeepIndex(cbAec->currentIndex(), uc.aec);
    int buf = ToInt(edWebRtcAecMsInSndCardBuf->text(), 120);
    // A negative length becomes 120, while zero is accepted: -5 is stored as 120 and 0 as 0. The
    // skew below has no such bound and may be negative.
    uc.webrtcAec.msInSndCardBuf = buf < 0 ? 120 : buf;
    uc.webrtcAec.skew = ToInt(edWebRtcAecSkew->text(), 0);
    uc.audioPreprocTx.enabled = chbAudioPreprocessingTxEnabled->isChecked();
    // The options are stored even while the main box is off and they are disabled, so turning
    // preprocessing off does not lose them.
    uc.audioPreprocTx.denoiseEnabled = chbAudioPreprocessingTxDenoiseEnabled->isChecked();
    uc.audioPreprocTx.agcEnabled = chbAudioPreprocessingTxAgcEnabled->isChecked();
    uc.audioPreprocTx.agcLevel = ToInt(edAudioPreprocessingTxAgcLevel->text(), 8000);
    uc.audioPreprocTx.vadEnabled = chbAudioPreprocessingTxVadEnabled->isChecked();
    uc.audioPreprocTx.dereverbEnabled = chbAudioPreprocessingTxDereverbEnabled->isChecked();
    uc.audioAgcRx.enabled = chbAudioRxAgcEnabled->isChecked();
    KeepUint(edAudioRxAgcTarget->text(), uc.audioAgcRx.target);
    KeepDecimal(edAudioRxAgcMaxGain->text(), uc.audioAgcRx.maxGain);
    KeepDecimal(edAudioRxAgcAttackRate->text(), uc.audioAgcRx.attackRate);
    KeepDecimal(edAudioRxAgcReleaseRate->text(), uc.audioAgcRx.releaseRate);
    return true;
}
