#include "contacts/ui/HistoryIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace {

// An arrow pointing down-left (into the phone) or up-right (out of it),
// green for a connected call and red for one that never was.
QIcon Arrow(bool incoming, bool connected)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = connected ? QColor(0, 150, 0) : QColor(200, 0, 0);
    painter.setPen(QPen(color, 2.0));
    painter.setBrush(color);
    const QPointF tail = incoming ? QPointF(13, 3) : QPointF(3, 13);
    const QPointF head = incoming ? QPointF(4, 12) : QPointF(12, 4);
    painter.drawLine(tail, head);
    QPolygonF tip;
    if (incoming)
        tip << QPointF(3, 13) << QPointF(3, 7) << QPointF(9, 13);
    else
        tip << QPointF(13, 3) << QPointF(7, 3) << QPointF(13, 9);
    painter.drawPolygon(tip);
    return QIcon(pixmap);
}

} // namespace

const std::array<QIcon, 4>& HistoryIcons()
{
    static const std::array<QIcon, 4> icons = {Arrow(true, true), Arrow(true, false),
                                               Arrow(false, true), Arrow(false, false)};
    return icons;
}
