#pragma once

#include <set>

class Observable;

// Receives change notices from the subjects it registered with.
class Observer
{
public:
    virtual ~Observer() = default;
    virtual void update(Observable* subject, void* arg) = 0;
};

// Subject side of change notification; used on the GUI thread only.
class Observable
{
public:
    virtual void setChanged() { changed = true; }
    virtual void clearChanged() { changed = false; }
    virtual void addObserver(Observer* o) { observers.insert(o); }
    virtual void deleteObserver(Observer* o) { observers.erase(o); }
    virtual void deleteObservers() { observers.clear(); }
    virtual int countObservers() { return static_cast<int>(observers.size()); }
    virtual bool hasChanged() { return changed; }
    virtual void notifyObservers(void* arg)
    {
        if (!hasChanged())
            return;
        notify(arg);
        clearChanged();
    }
    virtual void notify(void* arg)
    {
        // Copy: an observer may unregister itself from inside update().
        const std::set<Observer*> current = observers;
        for (Observer* o : current)
            o->update(this, arg);
    }

protected:
    virtual ~Observable() = default;

private:
    bool changed = false;
    std::set<Observer*> observers;
};
