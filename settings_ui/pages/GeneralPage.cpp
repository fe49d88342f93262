/*
 * Binds each check box to its flag at the moment it is created, so that Fill and ReadBack handle
 * all of them with one call. The GUI scaling and the window height are numbers and are carried
 * over by hand. Both are checked on the way back, the scaling against fixed limits and the height
 * against a minimum only.
 */
#include "settings_ui/pages/GeneralPage.h"

#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"

#include <QLineEdit>

using namespace FieldConvert;

namespace {

// Scaling limits in percent, handed to Bounded by ReadBack.
constexpr int kScalingMin = 50;
constexpr int kScalingMax = 500;
constexpr int kScalingDefault = 100;
// The lowest height that ReadBack accepts; a smaller entry is ignored, not raised to this value.
constexpr int kMinAppHeight = 200;

} // namespace

GeneralPage::GeneralPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsGeneral");
    PageLayout l(this);
    checks.Add(l.Check("chbAlwaysOnTop", "Window always on top"),
               [](Settings& s) -> bool& { return s.frmMain.AlwaysOnTop; });
    checks.Add(l.Check("chbStartMinimizedToTray", "Start minimized to tray"),
               [](Settings& s) -> bool& { return s.frmMain.StartMinimizedToTray; });
    checks.Add(l.Check("chbXBtnMinimize", "Minimize to tray when \"X\" button is pressed"),
               [](Settings& s) -> bool& { return s.frmMain.XBtnMinimize; });
    checks.Add(l.Check("chbRestoreMainWindowOnIncomingCall",
                       "Restore minimized or bring to front main window on incoming call"),
               [](Settings& s) -> bool& { return s.frmMain.RestoreOnIncomingCall; });
    checks.Add(
        l.Check("chbFrmMainShowWhenAnsweringCall",
                "Show main form when answering call (using tray notifier, shortcut, script, ...)"),
        [](Settings& s) -> bool& { return s.frmMain.ShowWhenAnsweringCall; });
    checks.Add(l.Check("chbFrmMainShowWhenMakingCall",
                       "Show main form when making call (using shortcut, "
                       "script, command line / protocol handler...)"),
               [](Settings& s) -> bool& { return s.frmMain.ShowWhenMakingCall; });
    // The bindings hold only flags, so these two edits are kept as members for Fill and ReadBack.
    edGuiScaling = l.Edit("edGuiScaling", "GUI scaling (restart required)", "%", 60);
    edMainWindowHeight = l.Edit("edMainWindowHeight", "Main window height", nullptr, 60);
    checks.Add(l.Check("chbSingleInstance",
                       "Single instance (bring previous instance to front if already running)"),
               [](Settings& s) -> bool& { return s.frmMain.SingleInstance; });
    checks.Add(l.Check("chbNoBeepOnEnterKey",
                       "Do not beep when using [Enter] in main window to dial or transfer call"),
               [](Settings& s) -> bool& { return s.frmMain.NoBeepOnEnterKey; });
    checks.Add(l.Check("chbNoTaskbarButtonRestore",
                       "Do not restore taskbar button when restoring application from tray"),
               [](Settings& s) -> bool& { return s.frmMain.NoTaskbarButtonRestore; });
    l.Stretch();
}

void GeneralPage::Fill(Settings& cfg)
{
    checks.Fill(cfg);
    edGuiScaling->setText(FromInt(cfg.gui.scalingPct));
    edMainWindowHeight->setText(FromInt(cfg.frmMain.AppHeight));
}

bool GeneralPage::ReadBack(Settings& cfg)
{
    checks.ReadBack(cfg);
    // The fallback given to ToInt is the fixed default of 100, not the stored scaling; the height
    // below falls back on its stored value instead.
    cfg.gui.scalingPct = Bounded(ToInt(edGuiScaling->text(), kScalingDefault), kScalingMin,
                                 kScalingMax, kScalingDefault);
    const int height = ToInt(edMainWindowHeight->text(), cfg.frmMain.AppHeight);
    // With 600 stored, typing 150 leaves 600 in place, and typing 200 stores 200. There is no
    // upper limit here.
    if (height >= kMinAppHeight)
        cfg.frmMain.AppHeight = height;
    return true;
}
