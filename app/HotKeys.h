#pragma once

#include <list>

#include "config/HotKeyConf.h"

class QWidget;

// The program's global hot keys. No key grab is made yet: registering
// reports no failure and holds nothing to release.
class HotKeys
{
public:
    // The number of global hot keys whose registration failed.
    int RegisterGlobal(const std::list<HotKeyConf>& conf, QWidget* window);
    void Unregister(QWidget* window);
};
