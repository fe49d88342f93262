#pragma once

#include "config/HotKeyConf.h"
#include "platform/AnsiString.h"

#include <list>

class QWidget;

// The registrations of the global hot keys: one entry per key and
// modifiers, kept in step with the settings' bindings. A key whose grab
// failed stays unregistered and is tried again at the next sync.
class HotKeys
{
  public:
    struct GlobalHotKey
    {
        HotKeyConf conf;
        int systemId = -1;
        bool registered = false;
        bool toRemove = false;
    };

    // Ids given to the system run from 0 to this, then wrap.
    static constexpr int kMaxId = 0xBFFF;

    // The number of global bindings whose registration failed.
    int RegisterGlobal(const std::list<HotKeyConf>& conf, QWidget* window);
    // Releases every registration; the entries stay.
    void Unregister(QWidget* window);
    const GlobalHotKey* FindGlobal(int systemId) const;
    // The first local binding of the key with exactly these Shift, Ctrl and
    // Alt bits (HotKeyConf's); a binding with any other bit never matches.
    static const HotKeyConf* FindLocal(const std::list<HotKeyConf>& conf, int vk, int modifiers);
    // "Ctrl+Alt+VK_F5": the set modifiers, then the key's name.
    static AnsiString KeyText(const HotKeyConf& conf);

    const std::list<GlobalHotKey>& Entries() const { return entries_; }

  private:
    bool nextFreeId(int& id);

    std::list<GlobalHotKey> entries_;
    int nextId_ = 0;
};
