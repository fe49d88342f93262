#pragma once

#include <QObject>

// The change signal of a store (the phone book, the call history). Watchers
// connect to changed() with themselves as the context object, so a watcher
// that goes stops hearing without unregistering. A store stays a value: a
// copy of it starts without connections, and assigning one store to another
// keeps the connections the target had.
class ChangeNotifier : public QObject
{
    Q_OBJECT

  public:
    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier& /*other*/) : QObject() {}
    ChangeNotifier& operator=(const ChangeNotifier& /*other*/) { return *this; }

    // How many connections to changed() there are now.
    int CountWatchers() const { return receivers(SIGNAL(changed())); }

  signals:
    void changed();
};
