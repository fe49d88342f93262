/*
 * Runs the checks and presents their findings in a modal window, with a table above and a
 * read-only details box below. RunTroubleshooting performs the checks first and opens the window
 * only if there are findings. Execute leads through exec to showEvent, which resets the table and
 * details before each display. Selecting a row then looks up the same index in the list from
 * Troubleshooting::GetItems, so table rows and that list must keep the same order.
 */
#include "settings_ui/FormTroubleshooting.h"

#include "platform/Dialogs.h"
#include "settings_ui/Troubleshooting.h"
#include "settings_ui/TroubleshootingItemsModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

FormSlot<TfrmTroubleshooting> frmTroubleshooting;

TfrmTroubleshooting::TfrmTroubleshooting(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmTroubleshooting");
    setWindowTitle("Troubleshooting");
    setModal(true);
    resize(520, 400);

    model_ = new TroubleshootingItemsModel(this);
    lvItems = new QTableView(this);
    lvItems->setObjectName("lvItems");
    lvItems->setModel(model_);
    lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lvItems->setShowGrid(false);
    lvItems->setIconSize(QSize(16, 16));
    lvItems->verticalHeader()->hide();
    lvItems->horizontalHeader()->setMinimumSectionSize(16);
    // Both calls address existing columns, so the model has to be set before them. The icon column
    // keeps its width and the text column takes the rest.
    lvItems->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    lvItems->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The icon column holds the icon with the style's margins on both sides.
    const int iconMargin =
        lvItems->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvItems) + 1;
    // With a focus margin of 2, iconMargin is 3 and the column is 16 + 2 * 3 = 22 wide. With a
    // margin of 0 the sum is 18, and the floor of 20 applies.
    lvItems->setColumnWidth(0, std::max(20, lvItems->iconSize().width() + 2 * iconMargin));
    // The selection stays visible while the details have the focus.
    QPalette palette = lvItems->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                     palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    lvItems->setPalette(palette);

    auto* details = new QWidget(this);
    details->setObjectName("pnlDetails");
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(8, 8, 8, 8);
    lblDetails = new QLabel("Details", details);
    lblDetails->setObjectName("lblDetails");
    memoDetails = new QPlainTextEdit(details);
    memoDetails->setObjectName("memoDetails");
    memoDetails->setReadOnly(true);
    detailsLayout->addWidget(lblDetails);
    detailsLayout->addWidget(memoDetails);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvItems, 1);
    layout->addWidget(details, 1);

    // The selection model is created by setModel, so the connection must come after it. Giving the
    // view another model later would replace the selection model and leave this handler
    // unconnected.
    connect(lvItems->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { lvItemsSelectItem(); });
}

int TfrmTroubleshooting::Execute(QWidget* owner)
{
    if (owner) {
        const QRect frame = frameGeometry();
        // Half the window's size is subtracted from the owner's centre: for a centre at (500, 400)
        // and a 520 x 400 window, the top left corner goes to (240, 200). Without an owner the
        // position is left alone.
        move(owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    return exec();
}

void TfrmTroubleshooting::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmTroubleshooting::FormShow()
{
    // The list may have shrunk since the last showing: the reset drops the
    // row selected then, so no row is selected and no details are shown.
    model_->Reset();
    // Qt's selection model emits no selectionChanged when its model is reset, so the selection
    // handler does not run and the old text has to be removed here.
    memoDetails->clear();
}

// An empty selection leaves the details as they are; only FormShow clears them.
void TfrmTroubleshooting::lvItemsSelectItem()
{
    const QModelIndexList rows = lvItems->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        ShowDetails(rows.front().row());
}

void TfrmTroubleshooting::ShowDetails(int row)
{
    const std::vector<Troubleshooting::Item>& items = Troubleshooting::GetItems();
    // The row is checked against the current list, not the table, so a row beyond its end leaves
    // the details unchanged instead of reading past the vector.
    if (row < 0 || static_cast<size_t>(row) >= items.size())
        return;
    const Troubleshooting::Item& item = items[static_cast<size_t>(row)];
    QString text = QString::fromUtf8(item.GetDescription());
    if (!item.text.empty())
        text += "\n" + QString::fromStdString(item.text);
    memoDetails->setPlainText(text);
}

// Perform must come first, because both the emptiness test and the window read the findings it
// leaves behind. A null main window is accepted: the box then has an empty caption and the window
// is not centred.
void RunTroubleshooting(QWidget* mainWindow)
{
    Troubleshooting::Perform();
    if (Troubleshooting::GetItems().empty()) {
        const std::string caption = mainWindow ? mainWindow->windowTitle().toStdString() : "";
        Dialogs::Get().MessageBox(mainWindow, "No issues detected", caption, Dialogs::Buttons::Ok,
                                  Dialogs::Icon::Information);
        return;
    }
    // The slot is tested before use, so nothing opens while it holds no window.
    if (frmTroubleshooting)
        frmTroubleshooting->Execute(mainWindow);
}
