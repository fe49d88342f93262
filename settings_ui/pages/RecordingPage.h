#pragma once

#include "config/UaConf.h"
#include "platform/AnsiString.h"
#include "settings_ui/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Recording": whether calls are recorded, where to, in how many channels,
// which side and when recording starts.
class RecordingPage : public SettingsPage
{
  public:
    explicit RecordingPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // Custom-folder controls shown for the custom folder type.
    void cbRecDirTypeChange();
    // The side is a choice of mono recordings only.
    void cbRecordingChannelsChange();
    // Folder browser for the custom folder; any folder is taken.
    void btnSelectCustomRecDirClick();
    // Opens the folder of the applied settings (not of this page) when it
    // exists.
    void btnOpenRecordingFolderClick();

    QCheckBox* chbRecordingEnabled = nullptr;
    QComboBox* cbRecDirType = nullptr;
    QLabel* lblCustomRecDir = nullptr;
    QLineEdit* edCustomRecDir = nullptr;
    QPushButton* btnSelectCustomRecDir = nullptr;
    QComboBox* cbRecordingChannels = nullptr;
    QLabel* lblRecordedSide = nullptr;
    QComboBox* cbRecordedSide = nullptr;
    QComboBox* cbRecordingStart = nullptr;
    QPushButton* btnOpenRecordingFolder = nullptr;
};

// The folder recordings go to under `recording`: the profile's
// "recordings" folder or the custom one, with a trailing '/'; empty for a
// custom folder that names none.
AnsiString RecordingFolder(const UaConf::RecordingCfg& recording);
