/*
 * Maps six flags of the call history to one check box each. The constructor makes the boxes and
 * stacks them in a single column, Fill sets them from the settings and ReadBack writes them back.
 * The boxes do not act on each other, and nothing reaches the settings before ReadBack.
 */
#include "settings_ui/pages/HistoryPage.h"

#include "config/Settings.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QVBoxLayout>

using namespace PageWidgets;

HistoryPage::HistoryPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsHistory");
    chbHistoryNoStoreToFile =
        Check(this, "chbHistoryNoStoreToFile", "Do not store history to file");
    // This caption and the next are too long for one line, so they use the wrapping kind of check
    // box.
    chbHistoryUsePaiForDisplayIfAvailable =
        WrappingCheck(this, "chbHistoryUsePaiForDisplayIfAvailable",
                      "Prefer P-Asserted-Identity information for display if available (see also: "
                      "\"Display\" tab)");
    chbHistoryUsePaiForDialIfAvailable =
        WrappingCheck(this, "chbHistoryUsePaiForDialIfAvailable",
                      "Prefer P-Asserted-Identity information for dialing if available (see also: "
                      "\"Display\" tab)");
    chbHistoryShowHint = Check(this, "chbHistoryShowHint",
                               "Show hint with additional information for history entries");
    // Not tied to the box above: it can be ticked while hints are off, and both flags are stored
    // as they stand.
    chbHistoryShowCodecNameInHint =
        Check(this, "chbHistoryShowCodecNameInHint", "Show codec name in hint");
    chbHistoryFormatCallDurationAsHourMinSec =
        Check(this, "chbHistoryFormatCallDurationAsHourMinSec",
              "Format call duration time as hours:minutes:seconds");
    auto* layout = new QVBoxLayout(this);
    // The order here is the order on the page. A new box must be added to this list too, or the
    // layout gives it no place.
    for (QWidget* w : std::initializer_list<QWidget*>{
             chbHistoryNoStoreToFile, chbHistoryUsePaiForDisplayIfAvailable,
             chbHistoryUsePaiForDialIfAvailable, chbHistoryShowHint, chbHistoryShowCodecNameInHint,
             chbHistoryFormatCallDurationAsHourMinSec})
        layout->addWidget(w);
    // Takes the spare height, so the boxes stay together at the top.
    layout->addStretch(1);
}

void HistoryPage::Fill(Settings& cfg)
{
    // Has to come before ReadBack, which would otherwise store whatever the new boxes happen to
    // show.
    chbHistoryNoStoreToFile->setChecked(cfg.History.NoStoreToFile);
    chbHistoryUsePaiForDisplayIfAvailable->setChecked(cfg.History.UsePaiForDisplayIfAvailable);
    chbHistoryUsePaiForDialIfAvailable->setChecked(cfg.History.UsePaiForDialIfAvailable);
    chbHistoryShowHint->setChecked(cfg.History.ShowHint);
    chbHistoryShowCodecNameInHint->setChecked(cfg.History.ShowCodecNameInHint);
    chbHistoryFormatCallDurationAsHourMinSec->setChecked(
        cfg.History.FormatCallDurationAsHourMinSec);
}

bool HistoryPage::ReadBack(Settings& cfg)
{
    // Each flag is overwritten, changed or not. A check box cannot hold an invalid entry, so there
    // is nothing to refuse and the result is true.
    cfg.History.NoStoreToFile = chbHistoryNoStoreToFile->isChecked();
    cfg.History.UsePaiForDisplayIfAvailable = chbHistoryUsePaiForDisplayIfAvailable->isChecked();
    cfg.History.UsePaiForDialIfAvailable = chbHistoryUsePaiForDialIfAvailable->isChecked();
    cfg.History.ShowHint = chbHistoryShowHint->isChecked();
    cfg.History.ShowCodecNameInHint = chbHistoryShowCodecNameInHint->isChecked();
    cfg.History.FormatCallDurationAsHourMinSec =
        chbHistoryFormatCallDurationAsHourMinSec->isChecked();
    return true;
}
