/*
 * Builds pages of check boxes from a table of entries. The constructor walks the table once, makes
 * a box for each entry and binds it to the entry's accessor; Fill and ReadBack then work on these
 * bindings alone. A new flag therefore needs one more table row and no other code. The two factory
 * functions supply the tables.
 */
#include "settings_ui/pages/CheckListPage.h"

#include "config/Settings.h"

#include <QCheckBox>

CheckListPage::CheckListPage(const char* objectName, std::initializer_list<Entry> entries,
                             QWidget* parent)
    : SettingsPage(parent)
{
    setObjectName(objectName);
    PageLayout l(this);
    // Must be done here: the array behind the list lives only as long as the caller's constructor
    // call.
    for (const Entry& e : entries)
        checks.Add(l.Check(e.name, e.caption), e.field);
    l.Stretch();
}

CheckListPage* NewDisplayPage()
{
    // Created without a parent, so the caller has to give the page one or delete it. The accessors
    // spell out bool& because a lambda would otherwise return a copy of the flag, and ReadBack
    // could not write through it.
    return new CheckListPage(
        "tsDisplay",
        {
            {"chbUserOnlyClip", "Show only user part of URI as CLIP (if present)",
             [](Settings& s) -> bool& { return s.Display.UserOnlyClip; }},
            {"chbDecodeUtfDisplayToAnsi", "Decode Display Name (UTF8) to local (ANSI) code page",
             [](Settings& s) -> bool& { return s.Display.DecodeUtfDisplayToAnsi; }},
            {"chbUsePAssertedIdentity", "Use P-Asserted-Identity if present",
             [](Settings& s) -> bool& { return s.Display.UsePAssertedIdentity; }},
        });
}

CheckListPage* NewLockingPage()
{
    // The first flag takes away the menu that leads to the settings, hence the JSON key in its
    // caption.
    return new CheckListPage(
        "tsLocking",
        {
            {"chbHideSettings",
             "Hide settings menu; WARNING: to restore edit root[\"frmMain\"][\"HideSettings\"] in "
             "JSON config file",
             [](Settings& s) -> bool& { return s.frmMain.HideSettings; }},
            {"chbHideViewMenu", "Hide \"View\" menu",
             [](Settings& s) -> bool& { return s.frmMain.HideView; }},
            {"chbHideToolsMenu", "Hide \"Tools\" menu",
             [](Settings& s) -> bool& { return s.frmMain.HideTools; }},
            {"chbHideHelpMenu", "Hide \"Help\" menu",
             [](Settings& s) -> bool& { return s.frmMain.HideHelp; }},
            {"chbKioskMode", "Kiosk mode (fullscreen, no main menu, status bar, border)",
             [](Settings& s) -> bool& { return s.frmMain.KioskMode; }},
            {"chbHideSpeedDialToggleButton",
             "Hide speed dial toggle button (button with \"<<\" / \">>\")",
             [](Settings& s) -> bool& { return s.frmMain.HideSpeedDialToggleButton; }},
            {"chbHideMouseCursor", "Hide mouse cursor",
             [](Settings& s) -> bool& { return s.frmMain.HideMouseCursor; }},
            {"chbHideStatusBar", "Hide status bar",
             [](Settings& s) -> bool& { return s.frmMain.HideStatusBar; }},
            {"chbHideMainMenu", "Hide main menu",
             [](Settings& s) -> bool& { return s.frmMain.HideMainMenu; }},
        });
}
