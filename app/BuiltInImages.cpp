/*
 * Paints each picture with QPainter on a transparent pixmap from canvas. The program icon and the
 * tray image share handset, which scales to the requested size and differs only in badge colour,
 * while the two button glyphs use fixed coordinates on a 16 by 16 grid.
 */
#include "app/BuiltInImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

QPixmap canvas(int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined content, so the parts that are not painted need this fill.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A handset on a round badge of the given colour.
QPixmap handset(int size, const QColor& badge)
{
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(badge);
    // The half-pixel inset keeps the smoothed edge inside: at size 16 the circle runs from 0.5 to
    // 15.5.
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QPen pen(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Coordinates are fractions of the size, so one drawing fits all: 0.28 is 4.48 at size 16 and
    // 13.44 at 48.
    const double s = size;
    QPainterPath path;
    path.moveTo(s * 0.28, s * 0.30);
    path.cubicTo(s * 0.26, s * 0.55, s * 0.45, s * 0.74, s * 0.70, s * 0.72);
    p.drawPath(path);
    // The two ends are drawn thicker than the curve: at size 48 the pen is 8 wide instead of 6.
    p.setPen(QPen(Qt::white, size / 6.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.26, s * 0.27), QPointF(s * 0.34, s * 0.24));
    p.drawLine(QPointF(s * 0.73, s * 0.66), QPointF(s * 0.76, s * 0.74));
    return pixmap;
}

} // namespace

namespace BuiltInImages {

QIcon ProgramIcon()
{
    QIcon icon;
    // With several sizes in the icon, Qt can choose a fitting one instead of scaling a single
    // picture.
    for (int size : {16, 32, 48})
        icon.addPixmap(handset(size, QColor(0x1f, 0x7a, 0x4d)));
    return icon;
}

QPixmap BackspaceGlyph()
{
    QPixmap pixmap = canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::NoBrush);
    QPolygonF shape;
    shape << QPointF(1, 8) << QPointF(5, 3) << QPointF(15, 3) << QPointF(15, 13) << QPointF(5, 13);
    p.drawPolygon(shape);
    p.drawLine(QPointF(7.5, 5.5), QPointF(12.5, 10.5));
    p.drawLine(QPointF(12.5, 5.5), QPointF(7.5, 10.5));
    return pixmap;
}

QPixmap ResetVolumeGlyph()
{
    QPixmap pixmap = canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    QPolygonF speaker;
    speaker << QPointF(2, 6) << QPointF(5, 6) << QPointF(9, 2) << QPointF(9, 14) << QPointF(5, 10)
            << QPointF(2, 10);
    p.drawPolygon(speaker);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
    // Starting at -60 and sweeping 120 degrees ends at +60, which gives the bulge to the right of
    // the speaker.
    p.drawArc(QRectF(7, 4, 6, 8), -60 * 16, 120 * 16);
    return pixmap;
}

QPixmap TrayNotification()
{
    return handset(16, QColor(0xd0, 0x30, 0x20));
}

} // namespace BuiltInImages
