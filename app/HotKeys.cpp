#include "app/HotKeys.h"

int HotKeys::RegisterGlobal(const std::list<HotKeyConf>& /*conf*/, QWidget* /*window*/)
{
    return 0;
}

void HotKeys::Unregister(QWidget* /*window*/) {}
