#pragma once

#include "settings_ui/SettingsPage.h"
#include "settings_ui/pages/PageLayout.h"

class QLineEdit;
class QPushButton;

// "Branding, bitmaps": custom images, titles and the User-Agent.
class BrandingPage : public SettingsPage
{
  public:
    explicit BrandingPage(QWidget* parent = nullptr);
    void Fill(Settings& cfg) override { fields.Fill(cfg); }
    bool ReadBack(Settings& cfg) override
    {
        fields.ReadBack(cfg);
        return true;
    }

    QLineEdit* edDialpadBackgroundImage = nullptr;
    QLineEdit* edMainIconFile = nullptr;
    QLineEdit* edTrayNotificationImage = nullptr;
    QLineEdit* edUserAgent = nullptr;
    QLineEdit* edFrmMainCustomApplicationTitle = nullptr;
    QLineEdit* edFrmMainCustomCaption = nullptr;
    QLineEdit* edBmpBtnBackspace = nullptr;
    QLineEdit* edBmpBtnConsoleShow = nullptr;
    QLineEdit* edBmpBtnConsoleHide = nullptr;
    QLineEdit* edBmpBtnResetMicVolume = nullptr;
    QLineEdit* edBmpBtnResetSpeakerVolume = nullptr;

  private:
    // An image edit with its picker button.
    QLineEdit* ImageEdit(PageLayout& l, const char* name, const char* label, const char* button,
                         FieldBindings::Text field, bool icon = false, const char* note = nullptr);

    FieldBindings fields;
};

// The image picker of the settings window, for the edit beside `button`:
// the edit shows the bare name of the chosen file; the working copy takes it
// at read-back.
void SelectImageInto(QPushButton* button, QLineEdit* edit, bool icon);
