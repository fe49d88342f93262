#pragma once

#include "settings_ui/SettingsPage.h"
#include "settings_ui/pages/PageLayout.h"

class QLineEdit;
class QPushButton;

// "Messages": the sound of and the reply to incoming SIP MESSAGEs.
class MessagesPage : public SettingsPage
{
  public:
    explicit MessagesPage(QWidget* parent = nullptr);
    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // The sound picker: a WAVE file of the profile directory itself.
    void btnMessagesSelectRingClick();

    QLineEdit* edMessagesRing = nullptr;
    QPushButton* btnMessagesSelectRing = nullptr;
    QLineEdit* edMessagesReplyCode = nullptr;
    QLineEdit* edMessagesReplyReason = nullptr;

  private:
    FieldBindings fields;
    Settings* cfg = nullptr;
};
