#pragma once

#include <QWidget>

class Settings;

// One page of the settings window. Every page works on the window's working
// copy, never on the global settings: the window fills every page from the
// copy when it is shown and reads every page back into the copy on Apply.
class SettingsPage : public QWidget
{
  public:
    using QWidget::QWidget;

    // Settings -> controls. The page may keep `cfg` for handlers that write a
    // picked value straight into the working copy; it stays valid until the
    // window closes.
    virtual void Fill(Settings& cfg) = 0;

    // Controls -> settings. False when one of the page's checks failed: the
    // page has shown its message and Apply stops there.
    virtual bool ReadBack(Settings& cfg) = 0;

    // The window closed (every way, Apply included): drop whatever the page
    // built from the working copy (the account panels).
    virtual void Closed() {}
};
