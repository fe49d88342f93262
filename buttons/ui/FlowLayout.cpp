/*
 * Arranges items in rows that wrap at the right edge. One routine, place, both measures and
 * positions: heightForWidth runs it without moving anything and setGeometry runs it for real, so
 * the two agree on where rows break. The layout owns the items in its list and deletes those left
 * at destruction.
 */
#include "buttons/ui/FlowLayout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int FlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->sizeHint());
    return size;
}

int FlowLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect& rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        QWidget* w = item->widget();
        if (w && w->isHidden())
            continue;
        const QSize size = item->sizeHint();
        const auto [above, below] = w && verticalMargins ? verticalMargins(w) : std::pair{0, 0};
        const int outer = above + size.height() + below;
        // QRect::right() is x + width - 1, hence the + 1: in a width of 100, two widgets of 50
        // share a row and a third wraps. The first in a row is placed even when it is too wide.
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y + above), size));
        x += size.width();
        rowHeight = std::max(rowHeight, outer);
    }
    return y + rowHeight - rect.y();
}
