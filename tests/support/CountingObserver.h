#pragma once

#include <vector>

#include "config/Observable.h"

// Records every notification it gets: the subject and the argument.
class CountingObserver : public Observer
{
public:
    void update(Observable* subject, void* arg) override
    {
        subjects.push_back(subject);
        args.push_back(arg);
    }
    size_t count() const { return args.size(); }
    void reset()
    {
        subjects.clear();
        args.clear();
    }

    std::vector<Observable*> subjects;
    std::vector<void*> args;
};
