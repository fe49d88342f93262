#pragma once

#include <QObject>
#include <QString>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

// The controls of a window keep their names as objectName; tests find them
// by it. Every object under `window` with that name and of type T, in the
// order of the object tree.
template <class T> std::vector<T*> namedChildren(const QObject* window, const char* name)
{
    std::vector<T*> found;
    for (QObject* o : window->findChildren<QObject*>(QString::fromLatin1(name)))
        if (auto* typed = dynamic_cast<T*>(o))
            found.push_back(typed);
    return found;
}

// The one object named `name` under `window`. A missing or doubled name
// fails the test and throws, so a renamed control cannot let a test pass
// without looking at anything.
template <class T> T* child(const QObject* window, const char* name)
{
    const std::vector<T*> found = namedChildren<T>(window, name);
    if (found.size() != 1) {
        const std::string what = std::string("expected one child named ") + name +
                                 " of the asked type, found " + std::to_string(found.size());
        ADD_FAILURE() << what;
        throw std::runtime_error(what);
    }
    return found.front();
}
