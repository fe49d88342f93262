#pragma once

#include "settings_ui/SettingsPage.h"
#include "settings_ui/pages/PageLayout.h"

#include <initializer_list>

// A page of check boxes only, each bound to one flag of the settings.
class CheckListPage : public SettingsPage
{
  public:
    struct Entry
    {
        const char* name;
        const char* caption;
        FieldBindings::Flag field;
    };

    CheckListPage(const char* objectName, std::initializer_list<Entry> entries,
                  QWidget* parent = nullptr);
    void Fill(Settings& cfg) override { checks.Fill(cfg); }
    bool ReadBack(Settings& cfg) override
    {
        checks.ReadBack(cfg);
        return true;
    }

  private:
    FieldBindings checks;
};

// "Display": how callers are shown.
CheckListPage* NewDisplayPage();
// "Locking": the parts of the main window the user can hide.
CheckListPage* NewLockingPage();
