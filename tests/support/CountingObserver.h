#pragma once

#include "contacts/ChangeNotifier.h"

#include <QObject>
#include <vector>

// Hears the change notices of a phone book or a call history and records
// the store of every notice. Its connections end with it.
class CountingObserver : public QObject
{
  public:
    template <typename Store> void Watch(Store& store)
    {
        connect(&store.notifier, &ChangeNotifier::changed, this,
                [this, &store] { subjects.push_back(&store); });
    }
    size_t count() const { return subjects.size(); }
    void reset() { subjects.clear(); }

    std::vector<const void*> subjects;
};
