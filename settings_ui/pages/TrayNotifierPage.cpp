/*
 * Builds the tray notifier's options in a four-column grid and copies them one by one between
 * widgets and settings. Fill and ReadBack are mirror images, so a new option needs a line in both,
 * besides its widget and its grid cell. The scaling is the one value that is checked on the way
 * back. The image button hands its work to a shared picker that fills the edit.
 */
#include "settings_ui/pages/TrayNotifierPage.h"

#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/BrandingPage.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace FieldConvert;
using namespace PageWidgets;

TrayNotifierPage::TrayNotifierPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsTrayNotifier");
    // The widgets are created in the order they appear on the page, because Qt's default tab order
    // follows creation. The image edit thus comes before its "..." button.
    chbTrayNotifierShowOnIncoming =
        Check(this, "chbTrayNotifierShowOnIncoming", "Show tray notifier on incoming call");
    chbSkipTrayNotifierIfMainWindowVisible =
        Check(this, "chbSkipTrayNotifierIfMainWindowVisible", "Skip if main window is visible");
    chbTrayNotifierShowOnOutgoing =
        WrappingCheck(this, "chbTrayNotifierShowOnOutgoing",
                      "Show tray notifier on outgoing call if application is hidden to tray (e.g. "
                      "when using hotkeys)");
    edTrayNotifierBackgroundImage = Edit(this, "edTrayNotifierBackgroundImage");
    btnTrayNotifierBackgroundImage = Button(this, "btnTrayNotifierBackgroundImage", "...");
    edTrayNotifierGuiScaling = Edit(this, "edTrayNotifierGuiScaling");
    chbTrayNotifierHideWhenAnsweringCall =
        Check(this, "chbTrayNotifierHideWhenAnsweringCall",
              "Hide tray notifier when (manually) answering call");
    chbTrayNotifierHideWhenAnsweringCallAutomatically =
        Check(this, "chbTrayNotifierHideWhenAnsweringCallAutomatically",
              "Hide tray notifier when call is auto-answered");
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(chbTrayNotifierShowOnIncoming, row++, 0, 1, 4);
    // Starts in column 1 instead of 0, which indents it below the incoming-call option that it
    // refines.
    grid->addWidget(chbSkipTrayNotifierIfMainWindowVisible, row++, 1, 1, 3);
    grid->addWidget(chbTrayNotifierShowOnOutgoing, row++, 0, 1, 4);
    // Several widgets share this grid row, so row is advanced only with the last of them; the
    // scaling row below works the same way.
    grid->addWidget(Label(this, "Background image", edTrayNotifierBackgroundImage), row, 0, 1, 2);
    grid->addWidget(edTrayNotifierBackgroundImage, row, 2);
    grid->addWidget(btnTrayNotifierBackgroundImage, row++, 3);
    grid->addWidget(Label(this, "GUI scaling", edTrayNotifierGuiScaling), row, 0, 1, 2);
    grid->addWidget(edTrayNotifierGuiScaling, row, 2);
    grid->addWidget(Label(this, "%", edTrayNotifierGuiScaling), row++, 3);
    grid->addWidget(chbTrayNotifierHideWhenAnsweringCall, row++, 0, 1, 4);
    grid->addWidget(chbTrayNotifierHideWhenAnsweringCallAutomatically, row++, 0, 1, 4);
    // Column 0 holds no widget of its own, only spanning ones, so the indent needs an explicit
    // width. Column 2, with the edits, takes all spare width.
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(2, 1);
    // row is now one past the last used row; that empty row takes the spare height.
    grid->setRowStretch(row, 1);

    connect(btnTrayNotifierBackgroundImage, &QPushButton::clicked, this,
            [this] { btnTrayNotifierBackgroundImageClick(); });
}

void TrayNotifierPage::Fill(Settings& cfg)
{
    const auto& t = cfg.frmTrayNotifier;
    chbTrayNotifierShowOnIncoming->setChecked(t.ShowOnIncoming);
    chbSkipTrayNotifierIfMainWindowVisible->setChecked(t.SkipIfMainWindowVisible);
    chbTrayNotifierShowOnOutgoing->setChecked(t.ShowOnOutgoing);
    edTrayNotifierBackgroundImage->setText(FromText(t.BackgroundImage));
    edTrayNotifierGuiScaling->setText(FromInt(t.ScalingPct));
    chbTrayNotifierHideWhenAnsweringCall->setChecked(t.HideWhenAnsweringCall);
    chbTrayNotifierHideWhenAnsweringCallAutomatically->setChecked(
        t.HideWhenAnsweringCallAutomatically);
}

bool TrayNotifierPage::ReadBack(Settings& cfg)
{
    auto& t = cfg.frmTrayNotifier;
    t.ShowOnIncoming = chbTrayNotifierShowOnIncoming->isChecked();
    t.SkipIfMainWindowVisible = chbSkipTrayNotifierIfMainWindowVisible->isChecked();
    t.ShowOnOutgoing = chbTrayNotifierShowOnOutgoing->isChecked();
    t.BackgroundImage = ToText(edTrayNotifierBackgroundImage->text());
    // KeepInt works on the setting itself, so the bounding has to follow it. It then covers
    // whatever the field holds, a newly typed percentage or one left from before.
    KeepInt(edTrayNotifierGuiScaling->text(), t.ScalingPct);
    t.ScalingPct = Bounded(t.ScalingPct, 50, 500, 100);
    t.HideWhenAnsweringCall = chbTrayNotifierHideWhenAnsweringCall->isChecked();
    t.HideWhenAnsweringCallAutomatically =
        chbTrayNotifierHideWhenAnsweringCallAutomatically->isChecked();
    // No input on this page stops the settings from being taken over.
    return true;
}

void TrayNotifierPage::btnTrayNotifierBackgroundImageClick()
{
    // No setting is touched here: the chosen name goes into the edit and reaches the settings with
    // ReadBack.
    SelectImageInto(btnTrayNotifierBackgroundImage, edTrayNotifierBackgroundImage, false);
}
