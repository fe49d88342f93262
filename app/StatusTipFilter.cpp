/*
 * Swallows status tip events by returning true; other events pass on.
 */
#include "app/StatusTipFilter.h"

#include <QEvent>

bool StatusTipFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::StatusTip)
        return true;
    return QObject::eventFilter(watched, event);
}
