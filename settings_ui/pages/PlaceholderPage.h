#pragma once

#include "settings_ui/SettingsPage.h"

// An empty page for a node whose page is not built yet: shows nothing and
// changes nothing.
class PlaceholderPage : public SettingsPage
{
public:
    explicit PlaceholderPage(const char* objectName, QWidget* parent = nullptr) : SettingsPage(parent)
    {
        setObjectName(objectName);
    }
    void Fill(Settings&) override {}
    bool ReadBack(Settings&) override { return true; }
};
