/*
 * Builds the parts that list pages share: a read-only table set up for row selection, a strip with
 * a filter field, and the jump from that field to the first row. The widgets belong to their Qt
 * parents, so callers keep plain pointers and connect the signals themselves.
 */
#include "contacts/ui/ListParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>

QPixmap FilterPicture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 2.0));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.drawLine(QPointF(9, 9), QPointF(14, 14));
    return pixmap;
}

QTableView* NewListView(QWidget* parent)
{
    auto* list = new QTableView(parent);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the font as it is now; a later font change doesn't adjust it.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setStretchLastSection(false);
    // Makes the table emit customContextMenuRequested, which the page must connect to show a menu.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

// Also sets the caller's edFilter, which the strip owns and which dies with it.
QWidget* NewFilterStrip(QWidget* parent, QLineEdit*& edFilter)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName("pnlBottom");
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* imgFilter = new QLabel(strip);
    imgFilter->setObjectName("imgFilter");
    imgFilter->setPixmap(FilterPicture());
    layout->addWidget(imgFilter);
    edFilter = new QLineEdit(strip);
    edFilter->setObjectName("edFilter");
    layout->addWidget(edFilter, 1);
    return strip;
}

void SelectFirstRow(QTableView* list)
{
    QAbstractItemModel* model = list->model();
    // The list may be empty, for instance when the filter matches nothing.
    if (!model || model->rowCount() < 1)
        return;
    const QModelIndex first = model->index(0, 0);
    // The Rows flag selects the full row; selectedRows() would not report a row with just one cell
    // selected.
    list->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    list->setFocus();
}
