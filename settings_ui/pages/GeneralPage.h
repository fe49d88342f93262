/*
 * Keeps the check boxes in one private set of bindings and makes only the two number edits public,
 * for use by name.
 */
#pragma once

#include "settings_ui/SettingsPage.h"
#include "settings_ui/pages/PageLayout.h"

class QLineEdit;

// "General": how the main window behaves.
class GeneralPage : public SettingsPage
{
  public:
    explicit GeneralPage(QWidget* parent = nullptr);
    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    QLineEdit* edGuiScaling = nullptr;
    QLineEdit* edMainWindowHeight = nullptr;

  private:
    FieldBindings checks;
};
