/*
 * Text fields are public pointers that start out null, while the bound flags sit together in one
 * private FieldBindings member, so no check box has a member of its own here.
 */
#pragma once

#include "settings_ui/SettingsPage.h"
#include "settings_ui/pages/PageLayout.h"

class QLineEdit;
class QPlainTextEdit;

// "Calls": automatic answering and the options of outgoing calls.
class CallsPage : public SettingsPage
{
  public:
    explicit CallsPage(QWidget* parent = nullptr);
    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    QLineEdit* edAutoAnswerCode = nullptr;
    QLineEdit* edAutoAnswerDelayMin = nullptr;
    QLineEdit* edAutoAnswerDelayMax = nullptr;
    QLineEdit* edAutoAnswerCallInfoDelayMin = nullptr;
    QPlainTextEdit* memoCallsExtraHeaderLines = nullptr;

  private:
    FieldBindings checks;
};
