#pragma once

#include <QObject>

// The main window's status line shows the lasting status texts only.
// QMainWindow would show every menu item's status tip there, and the
// empty tip of an item without one wipes the line until the next status
// change; this filter, installed on the main window, drops those tips.
class StatusTipFilter : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
