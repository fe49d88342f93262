/*
 * Keeps the system's key grabs in step with the configured bindings. RegisterGlobal marks every
 * entry for removal, unmarks those still wanted, grabs what is not yet registered and finally
 * releases the rest. The id given to each grab leads back to its entry through FindGlobal. Local
 * bindings need no grab: FindLocal searches the list it is handed.
 */
#include "app/HotKeys.h"

#include "config/KeybKeys.h"
#include "config/Log.h"
#include "platform/KeyGrab.h"

#include <set>

bool HotKeys::nextFreeId(int& id)
{
    std::set<int> taken;
    for (const GlobalHotKey& e : entries_) {
        if (e.registered)
            taken.insert(e.systemId);
    }
    // The search starts after the id handed out last, so a released id is not reused at once. If
    // 0xBFFF is next but taken, 0 is tried. The loop visits each id once before it gives up.
    int candidate = nextId_;
    for (int tries = 0; tries <= kMaxId; tries++) {
        if (!taken.count(candidate)) {
            id = candidate;
            nextId_ = candidate == kMaxId ? 0 : candidate + 1;
            return true;
        }
        candidate = candidate == kMaxId ? 0 : candidate + 1;
    }
    return false;
}

AnsiString HotKeys::KeyText(const HotKeyConf& conf)
{
    AnsiString text;
    if (conf.modifiers & HotKeyConf::MOD_CTRL)
        text += "Ctrl+";
    if (conf.modifiers & HotKeyConf::MOD_SHIFT)
        text += "Shift+";
    if (conf.modifiers & HotKeyConf::MOD_ALT)
        text += "Alt+";
    return text + conf.keyCode;
}

int HotKeys::RegisterGlobal(const std::list<HotKeyConf>& conf, QWidget* /*window*/)
{
    KeyGrab& grab = KeyGrab::Get();
    for (GlobalHotKey& e : entries_)
        e.toRemove = true;
    int failures = 0;
    for (const HotKeyConf& binding : conf) {
        if (!binding.global)
            continue;
        GlobalHotKey* entry = nullptr;
        for (GlobalHotKey& e : entries_) {
            if (e.conf.keyCode == binding.keyCode && e.conf.modifiers == binding.modifiers) {
                entry = &e;
                break;
            }
        }
        // A binding listed twice shares one entry. If its grab fails both times, it counts as two
        // failures.
        if (entry) {
            entry->toRemove = false;
        } else {
            entries_.push_back(GlobalHotKey{binding});
            entry = &entries_.back();
        }
        // A grab already held keeps its id, so a sync does not disturb it.
        if (entry->registered)
            continue;
        unsigned flags = 0;
        if (binding.modifiers & HotKeyConf::MOD_CTRL)
            flags |= KeyGrab::CTRL;
        if (binding.modifiers & HotKeyConf::MOD_SHIFT)
            flags |= KeyGrab::SHIFT;
        if (binding.modifiers & HotKeyConf::MOD_ALT)
            flags |= KeyGrab::ALT;
        const int vk = Keybkeys::CodeByName(binding.keyCode.c_str());
        int id = -1;
        // The order matters: an unknown key name uses up no id, and the grab needs the id just
        // found.
        if (vk >= 0 && nextFreeId(id) && grab.Grab(id, vk, flags)) {
            entry->registered = true;
            entry->systemId = id;
        } else {
            LOG("Failed to register global hotkey %s\n", KeyText(binding).c_str());
            failures++;
        }
    }
    // Outdated grabs go last, so their ids still counted as taken while the new ones were chosen.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->toRemove) {
            ++it;
            continue;
        }
        if (it->registered)
            grab.Release(it->systemId);
        it = entries_.erase(it);
    }
    return failures;
}

void HotKeys::Unregister(QWidget* /*window*/)
{
    for (GlobalHotKey& e : entries_) {
        if (e.registered)
            KeyGrab::Get().Release(e.systemId);
        // FindGlobal now skips the entry, and the next RegisterGlobal grabs it again under a new
        // id.
        e.registered = false;
    }
}

const HotKeys::GlobalHotKey* HotKeys::FindGlobal(int systemId) const
{
    for (const GlobalHotKey& e : entries_) {
        if (e.registered && e.systemId == systemId)
            return &e;
    }
    return nullptr;
}

const HotKeyConf* HotKeys::FindLocal(const std::list<HotKeyConf>& conf, int vk, int modifiers)
{
    for (const HotKeyConf& b : conf) {
        if (b.global || (b.modifiers & ~7) != 0)
            continue;
        // Extra bits in the pressed modifiers are masked off: 9 counts as 1 and matches a binding
        // with 1.
        if (Keybkeys::CodeByName(b.keyCode.c_str()) == vk && b.modifiers == (modifiers & 7))
            return &b;
    }
    return nullptr;
}
