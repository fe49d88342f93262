/*
 * Shows the number of speed dial columns, the width of each column and a set of check boxes for
 * the programmable buttons. The check boxes are bound to their settings once, in the constructor,
 * and the bindings then serve both directions. The size and the widths are moved by hand in Fill
 * and ReadBack, where input that cannot be used leaves the stored value as it was.
 */
#include "settings_ui/pages/SpeedDialPage.h"

#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace FieldConvert;

namespace {

// Sets the number of size choices as well as the number of width rows, so the list and the table
// grow together.
constexpr int kColumns = Settings::_frmMain::kSpeedDialColumns;

} // namespace

SpeedDialPage::SpeedDialPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsSpeedDial");
    PageLayout l(this);
    cbSpeedDialSize = l.Combo("cbSpeedDialSize", "Speed dial panel");
    cbSpeedDialSize->addItem("1 column");
    // Items must stay in this order without gaps, since the item index is what gets stored: "1
    // column" is 0 and "3 columns" is 2.
    for (int n = 2; n <= kColumns; ++n)
        cbSpeedDialSize->addItem(QString::asprintf("%d columns", n));

    vleSpeedDialColWidths = new QTableWidget(kColumns, 2, this);
    vleSpeedDialColWidths->setObjectName("vleSpeedDialColWidths");
    vleSpeedDialColWidths->setHorizontalHeaderLabels({"Column", "Width"});
    vleSpeedDialColWidths->verticalHeader()->hide();
    vleSpeedDialColWidths->setFixedHeight(140);
    vleSpeedDialColWidths->setFixedWidth(200);
    // Both columns within the grid's width: no sideways scrolling for two
    // short numbers.
    vleSpeedDialColWidths->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int i = 0; i < kColumns; ++i) {
        auto* key = new QTableWidgetItem(QString::number(i + 1));
        // The column number is only a label. Rows are addressed by position, so it is kept from
        // being edited.
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        vleSpeedDialColWidths->setItem(i, 0, key);
        // The empty width item has to exist from the start: a new table holds no items, and Fill
        // and ReadBack use item(i, 1) without a null check.
        vleSpeedDialColWidths->setItem(i, 1, new QTableWidgetItem);
    }
    l.layout()->addWidget(PageWidgets::Label(this, "Width of speed dial columns (restart required)",
                                             vleSpeedDialColWidths));
    l.layout()->addWidget(vleSpeedDialColWidths);

    // Each binding returns a reference to its setting, so one function is enough for both reading
    // and writing it.
    checks.Add(l.Check("chbShowSpeedDialOnly", "Show only speed dial (console-only mode)"),
               [](Settings& s) -> bool& { return s.frmMain.SpeedDialOnly; });
    checks.Add(
        l.Check("chbSpeedDialPopupMenu", "Enable popup menu (editing) for programmable keys"),
        [](Settings& s) -> bool& { return s.frmMain.SpeedDialPopupMenu; });
    checks.Add(l.Check("chbSpeedDialIgnorePresenceNote",
                       "Ignore presence note (do not show second line for presence button)"),
               [](Settings& s) -> bool& { return s.frmMain.SpeedDialIgnorePresenceNote; });
    l.Label("BLF / dialog-info settings:");
    checks.Add(
        l.Check("chbSpeedDialIgnoreDialogInfoRemoteIdentity",
                "Ignore remote identity info (2nd line with caller/callee and call direction, if "
                "present "
                "in notifications)",
                1),
        [](Settings& s) -> bool& { return s.frmMain.SpeedDialIgnoreDialogInfoRemoteIdentity; });
    checks.Add(
        l.Check("chbSpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing",
                "Keep previous remote identity info if remote identity is missing in notification",
                1),
        [](Settings& s) -> bool& {
            return s.frmMain.SpeedDialKeepPreviousDialogInfoRemoteIdentityIfMissing;
        });
    checks.Add(l.Check("chbSpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated",
                       "Ignore or clear remote identity if call state is set to terminated", 1),
               [](Settings& s) -> bool& {
                   return s.frmMain.SpeedDialIgnoreOrClearDialogInfoRemoteIdentityIfTerminated;
               });
    l.Stretch();
}

void SpeedDialPage::Fill(Settings& cfg)
{
    checks.Fill(cfg);
    // The stored value is the item index; one the list lacks selects none.
    const int size = cfg.frmMain.SpeedDialSize;
    // With 12 items, 0 to 11 select an entry, while 12 or -1 clears the selection. ReadBack then
    // finds nothing selected and keeps the odd value instead of replacing it.
    cbSpeedDialSize->setCurrentIndex(size >= 0 && size < cbSpeedDialSize->count() ? size : -1);
    for (int i = 0; i < kColumns; ++i)
        vleSpeedDialColWidths->item(i, 1)->setText(FromInt(cfg.frmMain.SpeedDialWidth[i]));
}

bool SpeedDialPage::ReadBack(Settings& cfg)
{
    checks.ReadBack(cfg);
    // With nothing selected the stored value stays.
    KeepIndex(cbSpeedDialSize->currentIndex(), cfg.frmMain.SpeedDialSize);
    // No bound here: the settings reader bounds the widths when it reads
    // the file again.
    for (int i = 0; i < kColumns; ++i)
        cfg.frmMain.SpeedDialWidth[i] =
            ToInt(vleSpeedDialColWidths->item(i, 1)->text(), cfg.frmMain.SpeedDialWidth[i]);
    return true;
}
