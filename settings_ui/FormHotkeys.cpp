/*
 * Shows a list of bindings as a scrolling column of rows. The rows and the list run in parallel:
 * the row at position i edits the binding at position i, and additions and removals keep both in
 * step. The bindings live in a std::list, so adding or erasing one leaves references to the others
 * valid.
 */
#include "settings_ui/FormHotkeys.h"

#include "settings_ui/HotkeyCfgPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

TfrmHotkeys::TfrmHotkeys(QWidget* owner) : QWidget(owner)
{
    setObjectName("frmHotkeys");
    setWindowTitle("Hotkeys");
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    lblHeading = new QLabel("Global    Ctrl Shift  Alt                        Key                  "
                            "                             "
                            "Action                        ID       ",
                            this);
    lblHeading->setObjectName("lblHeading");
    lblHeading->setTextFormat(Qt::PlainText);

    panel = new QWidget;
    panel->setObjectName("panel");
    auto* flow = new QVBoxLayout(panel);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(0);
    flow->setSizeConstraint(QLayout::SetMinAndMaxSize);
    flow->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scrollBox = new QScrollArea(this);
    scrollBox->setObjectName("scrollBox");
    // The scroll area takes ownership of the panel, which was created without a parent.
    scrollBox->setWidget(panel);
    scrollBox->setWidgetResizable(true);

    btnAddHotkey = new QPushButton("Add hotkey", this);
    btnAddHotkey->setObjectName("btnAddHotkey");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnAddHotkey);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblHeading);
    layout->addWidget(scrollBox, 1);
    layout->addLayout(bottom);

    connect(btnAddHotkey, &QPushButton::clicked, this, [this] { btnAddHotkeyClick(); });
}

// Drops the rows of the former list before building new ones; a null list leaves the page empty.
// Rows already waiting for their delayed deletion are no longer in panels, so they are not deleted
// twice.
void TfrmHotkeys::SetCfg(std::list<HotKeyConf>* list)
{
    cfg = list;
    for (THotkeyCfgPanel* row : panels) {
        row->Forget();
        delete row;
    }
    panels.clear();
    if (!cfg)
        return;
    for (HotKeyConf& binding : *cfg)
        addPanel(binding);
}

void TfrmHotkeys::addPanel(HotKeyConf& binding)
{
    auto* row = new THotkeyCfgPanel(panel, binding);
    panel->layout()->addWidget(row);
    panels.push_back(row);
    connect(row->btnRemove, &QPushButton::clicked, this, [this, row] { btnRemoveClick(row); });
    row->Start();
    row->show();
}

void TfrmHotkeys::btnAddHotkeyClick()
{
    if (!cfg)
        return;
    // A new binding: no key, every modifier, local, no action.
    cfg->push_back(HotKeyConf{});
    // The row must refer to the element inside the list, so the binding is appended first and then
    // taken from back().
    addPanel(cfg->back());
}

void TfrmHotkeys::btnRemoveClick(THotkeyCfgPanel* row)
{
    // A row already removed but not yet destroyed is not found here, so a second click on it does
    // nothing.
    const auto pos = std::find(panels.begin(), panels.end(), row);
    if (pos == panels.end() || !cfg)
        return;
    // The position is worked out before the erase, which invalidates pos. It then finds the
    // binding: the third row has index 2, and begin() advanced by 2 is the third binding.
    const auto index = std::distance(panels.begin(), pos);
    panels.erase(pos);
    auto binding = cfg->begin();
    std::advance(binding, index);
    // Called while the binding still exists, before the list destroys it.
    row->Forget();
    cfg->erase(binding);
    row->hide();
    panel->layout()->removeWidget(row);
    // The row owns the button being clicked: it goes once the click is
    // over. Each removal keeps its own delay, so rows removed in quick
    // succession all go.
    QTimer::singleShot(kRemoveDelayMs, row, [row] { row->deleteLater(); });
}
