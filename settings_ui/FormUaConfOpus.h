#pragma once

#include "config/UaConf.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The "Opus" page: the Opus codec's flags and the values they govern, on
// the record it is given (the settings window's working copy). Carries
// values only; what the codec does with them is the engine's business.
class TfrmUaConfOpus : public QWidget
{
  public:
    explicit TfrmUaConfOpus(QWidget* parent = nullptr);

    // Remembers the record (it must outlive the panel's use of it) and
    // fills every control from it. A sample rate or complexity that is not
    // one of its list's entries gets an entry of its own, so the stored
    // value is shown and kept.
    void SetCfg(UaConf::Opus* cfg);
    // Writes every control back into the remembered record. Text that is
    // not a whole number leaves its value as stored; nothing is bounded.
    void Apply();

    QCheckBox* chbStereo = nullptr;
    QCheckBox* chbSpropStereo = nullptr;
    QCheckBox* chbSetBitrate = nullptr;
    QLineEdit* edBitrate = nullptr;
    QCheckBox* chbSetSamplerate = nullptr;
    QComboBox* cbSamplerate = nullptr;
    QCheckBox* chbSetCbr = nullptr;
    QCheckBox* chbCbr = nullptr;
    QCheckBox* chbSetInbandFec = nullptr;
    QCheckBox* chbInbandFec = nullptr;
    QCheckBox* chbSetDtx = nullptr;
    QCheckBox* chbDtx = nullptr;
    QCheckBox* chbMirror = nullptr;
    QComboBox* cbComplexity = nullptr;
    QCheckBox* chbSetApplication = nullptr;
    QComboBox* cbApplication = nullptr;
    QCheckBox* chbSetPacketLoss = nullptr;
    QLineEdit* edPacketLoss = nullptr;

  private:
    UaConf::Opus* cfg = nullptr;
};
