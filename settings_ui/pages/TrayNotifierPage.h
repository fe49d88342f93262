#pragma once

#include "settings_ui/SettingsPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Tray Notifier": when the incoming-call notifier shows and hides, its
// background image and its scaling.
class TrayNotifierPage : public SettingsPage
{
  public:
    explicit TrayNotifierPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // An image from any folder, stored by its bare name: the notifier looks
    // for it in the profile's "img" folder.
    void btnTrayNotifierBackgroundImageClick();

    QCheckBox* chbTrayNotifierShowOnIncoming = nullptr;
    QCheckBox* chbSkipTrayNotifierIfMainWindowVisible = nullptr;
    QCheckBox* chbTrayNotifierShowOnOutgoing = nullptr;
    QLineEdit* edTrayNotifierBackgroundImage = nullptr;
    QPushButton* btnTrayNotifierBackgroundImage = nullptr;
    QLineEdit* edTrayNotifierGuiScaling = nullptr;
    QCheckBox* chbTrayNotifierHideWhenAnsweringCall = nullptr;
    QCheckBox* chbTrayNotifierHideWhenAnsweringCallAutomatically = nullptr;
};
